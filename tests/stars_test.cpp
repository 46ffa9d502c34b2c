// The sparkle stars: placement from the random source, the moves with their restarts, and the
// room the title screen leaves them.

#include "effects/stars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/floor_renderer.h"
#include "pc/random.h"
#include "pc/services.h"
#include "screen/layout.h"
#include "screen/title.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

constexpr std::uint8_t kArt = 150;  // a pixel of the blue ramp: not black, not a star

int At(int x, int y) {
    return pc::VideoRam()[y * kScreenWidth + x];
}
void Set(int x, int y, std::uint8_t index) {
    pc::VideoRam()[y * kScreenWidth + x] = index;
}
void FillRow(int y, std::uint8_t index) {
    std::fill_n(pc::VideoRam().begin() + y * kScreenWidth, kScreenWidth, index);
}

void DrawTitleScreen() {
    SetVideoMode(kGraphicsMode);
    std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
    DrawFloor();
}

// The stars' rows and first x draws with the random source in its start state.
struct Draw {
    int y, x;
};
const std::vector<Draw> kFirstDraws = {{72, 0},   {83, 275}, {113, 87},  {80, 101},
                                       {97, 119}, {100, 26}, {124, 22},  {89, 19},
                                       {93, 293}, {91, 247}, {124, 223}, {89, 229}};

TEST(PlaceStars, OnABlackScreenTheStarsStandWhereTheirDrawsFell) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    randomState = 0;
    StarTable table{};
    PlaceStars(table);
    for (int s = 1; s <= kStarCount; ++s) {
        EXPECT_EQ(table[s].y, kFirstDraws[s - 1].y) << "star " << s;
        EXPECT_EQ(table[s].x, kFirstDraws[s - 1].x) << "star " << s;
    }
    const std::uint32_t afterPlacement = randomState;
    randomState = 0;
    for (int draw = 0; draw < 2 * kStarCount; ++draw) RandomBelow(1);
    EXPECT_EQ(afterPlacement, randomState) << "24 draws, no more";
}

TEST(PlaceStars, OnTheTitleScreenEachStarTakesTheFirstBlackPixelFromItsDraw) {
    TestMachine tm;
    DrawTitleScreen();
    randomState = 0;
    StarTable table{};
    PlaceStars(table);
    for (int s = 1; s <= kStarCount; ++s) {
        const Draw& draw = kFirstDraws[s - 1];
        EXPECT_EQ(table[s].y, draw.y);
        ASSERT_GE(table[s].x, draw.x);
        ASSERT_LT(table[s].x, kScreenWidth) << "the title screen leaves room in every star row";
        EXPECT_EQ(At(table[s].x, draw.y), 0) << "star " << s;
        for (int x = draw.x; x < table[s].x; ++x) EXPECT_NE(At(x, draw.y), 0) << "star " << s;
        EXPECT_FALSE(draw.y >= kScrollerFirstRow && draw.y < kScrollerFirstRow + kScrollerRows);
    }
    EXPECT_EQ(table[1].x, 0) << "columns 0 and 1 are black in every row";
}

TEST(PlaceStars, TheSearchRunsOnThroughFollowingRows) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    for (int y = 60; y <= 198; ++y) FillRow(y, kArt);
    Set(7, 125, 0);  // the only black pixel between row 60 and row 199
    randomState = 0;
    StarTable table{};
    PlaceStars(table);
    for (int s = 1; s <= kStarCount; ++s) {
        EXPECT_EQ(table[s].x, (125 - kFirstDraws[s - 1].y) * kScreenWidth + 7) << "star " << s;
    }
}

// Every row a star can be placed on keeps, right of its first black pixel at column 1 or
// later, another black pixel two or more columns further on: a star that has just wrapped
// always finds somewhere to hop to within its row, so no pass can trap it between wrapping
// and running off the end.
TEST(StarRoom, EveryStarRowOfTheTitleScreenHasRoomRightOfItsFirstBlackPixel) {
    TestMachine tm;
    DrawTitleScreen();
    for (int y = kStarFirstRow; y < kStarFirstRow + kStarRowCount; ++y) {
        int first = 1;
        while (first < kScreenWidth && At(first, y) != 0) ++first;
        ASSERT_LT(first, kScreenWidth) << "row " << y << " has no black pixel after column 0";
        int further = first + 2;
        while (further < kScreenWidth && At(further, y) != 0) ++further;
        EXPECT_LT(further, kScreenWidth) << "row " << y;
        int black = 0;
        for (int x = 0; x < kScreenWidth; ++x) black += At(x, y) == 0;
        EXPECT_GE(black, 100) << "row " << y;
    }
}

// Hand-made star fields: twelve stars in rows five apart (so no star touches another's row
// when it wraps or runs off), on black rows unless a test paints artwork in.
class StarField : public ::testing::Test {
protected:
    static int Row(int s) { return 72 + 5 * (s - 1); }

    StarField() {
        SetVideoMode(kGraphicsMode);
        for (int s = 1; s <= kStarCount; ++s) PutStar(s, 11);
        order.clear();
        starMoveHook = [](int star) { order.push_back(star); };
    }
    ~StarField() override { starMoveHook = nullptr; }

    // Star s as a move leaves it: painted at column x - 1.
    void PutStar(int s, int x) {
        if (table[s].x > 0 && table[s].x <= kScreenWidth) Set(table[s].x - 1, table[s].y, 0);
        table[s] = Star{static_cast<std::int16_t>(x), static_cast<std::int16_t>(Row(s))};
        if (x > 0 && x <= kScreenWidth) Set(x - 1, Row(s), kStarIndex);
    }
    int StarPixels() {
        return static_cast<int>(
            std::count(pc::VideoRam().begin(), pc::VideoRam().end(), kStarIndex));
    }

    static inline std::vector<int> order;
    TestMachine tm;
    StarTable table{};
};

std::vector<int> Stars(int first, int last) {
    std::vector<int> run;
    for (int s = first; s <= last; ++s) run.push_back(s);
    return run;
}

std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(StarField, MovesRestartFromStarOneAfterARunOffAndGoOnFromStarTwoAfterAWrap) {
    struct Case {
        std::string what;
        std::vector<std::pair<int, int>> starts;  // star, x
        std::vector<int> order;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"no star at the end", {}, Stars(1, 12)},
        {"star 5 runs off", {{5, 319}}, Then(Then(Stars(1, 5), Stars(1, 5)), Stars(2, 12))},
        {"star 1 runs off", {{1, 319}}, Then(Stars(1, 1), Then(Stars(1, 1), Stars(2, 12)))},
        {"star 12 runs off", {{12, 319}}, Then(Then(Stars(1, 12), Stars(1, 12)), Stars(2, 12))},
        {"star 7 starts at 320", {{7, 320}}, Then(Stars(1, 7), Stars(2, 12))},
        {"star 1 starts at 320", {{1, 320}}, Then(Stars(1, 1), Stars(2, 12))},
        {"star 3 runs off, star 8 starts at 320", {{3, 319}, {8, 320}},
         Then(Then(Then(Stars(1, 3), Stars(1, 3)), Stars(2, 8)), Stars(2, 12))},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (int s = 1; s <= kStarCount; ++s) PutStar(s, 11);
        for (auto [s, x] : c.starts) PutStar(s, x);
        order.clear();
        MoveStars(table);
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(StarPixels(), kStarCount) << c.what;
        for (int s = 1; s <= kStarCount; ++s) {
            EXPECT_LT(table[s].x, kScreenWidth) << c.what << ": star " << s;
            EXPECT_EQ(At(table[s].x - 1, Row(s)), kStarIndex) << c.what << ": star " << s;
        }
    }
}

TEST_F(StarField, AStarHopsToTheNextBlackPixelButNeverTestsTheOneRightOfItsOwn) {
    // Star 4 stands at 10: black at 11, right next to it, artwork at 12 and 13, black at 14.
    Set(12, Row(4), kArt);
    Set(13, Row(4), kArt);
    MoveStars(table);
    EXPECT_EQ(table[4].x, 15);
    EXPECT_EQ(At(14, Row(4)), kStarIndex);
    EXPECT_EQ(At(10, Row(4)), 0) << "its previous pixel is erased";
    EXPECT_EQ(At(11, Row(4)), 0);
    EXPECT_EQ(table[5].x, 13) << "on a black row a star hops two columns";
}

TEST_F(StarField, TheFirstMoveClearsThePixelLeftOfThePlacementAndColumnZeroOfTheRow) {
    // As placement leaves them: x on a black pixel, nothing painted. Artwork left of it and at
    // column 0, and up to the row above's last pixel for the star placed at column 0.
    struct Case {
        int star, x;
    };
    const std::vector<Case> cases = {{2, 40}, {3, 1}, {6, 0}, {9, 318}};
    for (int s = 1; s <= kStarCount; ++s) {
        FillRow(Row(s), 0);
        FillRow(Row(s) - 1, kArt);
        Set(0, Row(s), kArt);
    }
    for (const Case& c : cases) {
        table[c.star].x = static_cast<std::int16_t>(c.x);
        if (c.x > 0) Set(c.x - 1, Row(c.star), kArt);
    }
    MoveStars(table);
    for (const Case& c : cases) {
        const int y = Row(c.star);
        EXPECT_EQ(At(0, y), 0) << "star " << c.star;
        if (c.x > 0)
            EXPECT_EQ(At(c.x - 1, y), 0) << "star " << c.star;
        else
            EXPECT_EQ(At(319, y - 1), 0)
                << "star " << c.star << ": the last pixel of the row above";
        EXPECT_EQ(table[c.star].x, c.x + 2) << "star " << c.star;
    }
    EXPECT_EQ(At(319, Row(2) - 1), kArt) << "only a star at x = 0 reaches the row above";
}

TEST_F(StarField, AStarPaintedAtColumn319WrapsToTheFirstBlackPixelFromColumnOne) {
    const int y = Row(6);
    FillRow(y, kArt);
    FillRow(y - 1, kArt);
    Set(0, y, 0);
    Set(4, y, 0);
    Set(9, y, 0);
    PutStar(6, 320);
    // The wrap sends the pass on to star 2, so star 6 moves again: look at its landing when
    // star 2 starts its second move.
    static int landing;
    landing = -1;
    starMoveHook = [](int star) {
        order.push_back(star);
        if (order.size() == 7) landing = At(4, Row(6));
    };
    MoveStars(table);
    EXPECT_EQ(order, Then(Stars(1, 6), Stars(2, 12)));
    EXPECT_EQ(landing, kStarIndex) << "the first black pixel from column 1 on";
    EXPECT_EQ(At(319, y), 0) << "its last pixel is erased";
    EXPECT_EQ(At(319, y - 1), 0) << "so is the last pixel of the row above";
    EXPECT_EQ(At(318, y - 1), kArt);
    EXPECT_EQ(At(0, y), 0);
    EXPECT_EQ(At(4, y), 0);
    EXPECT_EQ(At(9, y), kStarIndex);
    EXPECT_EQ(table[6].x, 10);
}

TEST_F(StarField, ARunOffIntoTheNextRowIsErasedWithinTheSameCall) {
    const int y = Row(9);
    FillRow(y + 1, kArt);
    Set(2, y + 1, 0);  // where the run-off lands: the first black pixel of the next row
    for (int x = 312; x < kScreenWidth; ++x) Set(x, y, kArt);
    PutStar(9, 311);
    // Watch the next row while star 1 moves again after the run-off.
    static int seenInNextRow;
    seenInNextRow = -1;
    starMoveHook = [](int star) {
        order.push_back(star);
        if (order.size() == 10) seenInNextRow = At(2, Row(9) + 1);
    };
    MoveStars(table);
    ASSERT_EQ(order, Then(Then(Stars(1, 9), Stars(1, 9)), Stars(2, 12)));
    EXPECT_EQ(seenInNextRow, kStarIndex) << "painted into the next row";
    EXPECT_EQ(At(2, y + 1), 0) << "and gone by the end of the call";
    EXPECT_EQ(At(0, y + 1), kArt);
    EXPECT_EQ(At(1, y + 1), kArt);
    EXPECT_EQ(table[9].x, 4) << "wrapped to column 1, then on to column 3";
    EXPECT_EQ(At(3, y), kStarIndex);
    EXPECT_EQ(StarPixels(), kStarCount);
}

TEST_F(StarField, StarsSharingARowSkipEachOthersPixel) {
    // Star 2 moves into star 1's row at 12; star 1 stands at 10, artwork at 13.
    Set(10, Row(2), 0);
    table[2] = Star{13, static_cast<std::int16_t>(Row(1))};
    Set(12, Row(1), kStarIndex);
    Set(13, Row(1), kArt);
    MoveStars(table);
    EXPECT_EQ(table[1].x, 15) << "star 1 skips star 2's pixel at 12";
    EXPECT_EQ(table[2].x, 16) << "star 2 skips star 1's new pixel at 14";
    EXPECT_EQ(At(14, Row(1)), kStarIndex);
    EXPECT_EQ(At(15, Row(1)), kStarIndex);
    EXPECT_EQ(At(10, Row(1)), 0);
    EXPECT_EQ(At(12, Row(1)), 0);
}

// A call that cannot end: star 2's row is artwork but for columns 0 and 1, so from column 1
// it runs off the end, wraps back to column 1, runs off again at once, and the pass turns
// between its wrap and its run-off.
TEST_F(StarField, ACallThatWouldNeverEndIsStopped) {
    PutStar(2, 2);
    FillRow(Row(2), kArt);
    Set(0, Row(2), 0);
    Set(1, Row(2), kStarIndex);
    static long moves;
    moves = 0;
    starMoveHook = [](int) {
        if (++moves > 10'000'000) throw std::runtime_error("MoveStars does not end");
    };
    for (int call = 0; call < 3; ++call) ASSERT_NO_THROW(MoveStars(table)) << "call " << call;
    EXPECT_LT(moves, 100'000);
}

// The watch only ends a call that has come back to an earlier state; calls that end are the
// same whether it watches from their first move or never.
TEST(StarWatch, ChangesNothingInCallsThatEnd) {
    struct Run {
        StarTable table{};
        std::vector<std::uint8_t> screen;
    };
    auto run = [](std::int32_t watchFromMove) {
        TestMachine tm;
        DrawTitleScreen();
        // Five sparse rows, two or three stars in each: runs off the end and restarts come
        // in most frames.
        Run result;
        for (int s = 1; s <= kStarCount; ++s) {
            const int y = 80 + 5 * ((s - 1) % 5);
            for (int x = 2; x < kScreenWidth; ++x) Set(x, y, x % 40 == 0 || x % 40 == 3 ? 0 : kArt);
            result.table[s] = Star{static_cast<std::int16_t>(7 * s), static_cast<std::int16_t>(y)};
        }
        static long moves;
        moves = 0;
        starMoveHook = [](int) {
            if (++moves > 10'000'000) throw std::runtime_error("MoveStars does not end");
        };
        for (int frame = 0; frame < 1500; ++frame) MoveStars(result.table, watchFromMove);
        starMoveHook = nullptr;
        result.screen.assign(pc::VideoRam().begin(), pc::VideoRam().end());
        return result;
    };
    const Run never = run(std::numeric_limits<std::int32_t>::max());
    const Run always = run(0);
    EXPECT_EQ(always.table, never.table);
    EXPECT_TRUE(always.screen == never.screen);
}

}  // namespace
