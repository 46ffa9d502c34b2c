// The 8x16 VGA font: the committed binary is what make_vga_font makes of its source, the tool
// refuses malformed sources, the adapter's character generator holds exactly that binary, and
// the line graphics join: every box-drawing glyph meets its neighbours' strokes at the cell's
// edges, and the block and shade glyphs fill what their names say.

#include "pc/vga_font.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "font_tool.h"

#ifndef VELOX_ASSETS_DIR
#error "VELOX_ASSETS_DIR must name the assets directory"
#endif
#ifndef MAKE_VGA_FONT
#error "MAKE_VGA_FONT must name the make_vga_font tool"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kRows = pc::kVgaFontGlyphRows;
constexpr int kColumns = pc::kVgaGlyphColumns;

const fs::path kAssets = VELOX_ASSETS_DIR;

// Runs the tool; true when it succeeds.
bool MakeVgaFont(const fs::path& in, const fs::path& out) {
    return MakeFont(MAKE_VGA_FONT, in, out);
}

TEST(MakeVgaFont, ReproducesTheCommittedFont) {
    const fs::path out = fs::path(testing::TempDir()) / "vga_font_rebuilt.bin";
    ASSERT_TRUE(MakeVgaFont(kAssets / "vga_font.txt", out));
    const std::string rebuilt = ReadFile(out);
    EXPECT_EQ(rebuilt.size(), 4096u);
    EXPECT_EQ(rebuilt, ReadFile(kAssets / "vga_font.bin"))
        << "assets/vga_font.bin is stale: rebuild it from assets/vga_font.txt";
    fs::remove(out);
}

TEST(MakeVgaFont, RefusesMalformedSourcesAndWritesNothing) {
    const std::string good = ReadFile(kAssets / "vga_font.txt");
    const std::string a_row = "\n..###...\n";  // the top stroke of 'A'
    struct Case {
        const char* what;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"code defined twice", Edit(good, "code 66 'B'", "code 66 'B'", "code 65 'A'")},
        {"code missing", good.substr(0, good.find("\ncode 255"))},
        {"row of 7 cells", Edit(good, "code 65 'A'", a_row, "\n..###..\n")},
        {"row of 9 cells", Edit(good, "code 65 'A'", a_row, "\n..###....\n")},
        {"cell neither # nor .", Edit(good, "code 65 'A'", a_row, "\n..##x...\n")},
        {"15 rows", Edit(good, "code 65 'A'", a_row, "\n")},
        {"17 rows", Edit(good, "code 65 'A'", a_row, a_row.substr(0, 9) + a_row)},
        {"printable label not its character",
         Edit(good, "code 69 'E'", "code 69 'E'", "code 69 'e'")},
        {"accented letter under the wrong code",
         Edit(good, "code 130 '\xC3\xA9'", "code 130 '\xC3\xA9'", "code 130 '\xC3\xA8'")},
        {"box drawing under the wrong code",
         Edit(good, "code 201 '\xE2\x95\x94'", "code 201 '\xE2\x95\x94'",
              "code 201 '\xE2\x95\x97'")},
        {"picture code without its character", Edit(good, "code 1 ", "code 1 ", "code 1 smile")},
        {"label glued to the character", Edit(good, "code 219 ", "' full", "'full")},
        {"code out of range", Edit(good, "code 255", "code 255", "code 256")},
        {"code of four digits", Edit(good, "code 255", "code 255", "code 0255")},
        {"glyph cut short", good.substr(0, good.rfind("........"))},
        {"text between blocks", Edit(good, "code 70 'F'", "code 70 'F'", "glyph F\ncode 70 'F'")},
    };
    const fs::path in = fs::path(testing::TempDir()) / "vga_font_bad.txt";
    const fs::path out = fs::path(testing::TempDir()) / "vga_font_bad.bin";
    for (const Case& c : cases) {
        ASSERT_NE(c.source, good) << c.what << ": the edit did not apply";
        fs::remove(out);
        WriteFile(in, c.source);
        EXPECT_FALSE(MakeVgaFont(in, out)) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
    fs::remove(in);
}

// ---------------------------------------------------------------------------------------
// Glyphs as pixels.

struct Glyph {
    std::array<std::uint8_t, kRows> rows{};
    bool At(int row, int column) const { return (rows[row] & (0x80u >> column)) != 0; }
    bool operator==(const Glyph&) const = default;
    auto operator<=>(const Glyph&) const = default;
};

Glyph GlyphOf(int code) {
    Glyph glyph;
    for (int row = 0; row < kRows; ++row) glyph.rows[row] = VgaFont[code * kRows + row];
    return glyph;
}

TEST(VgaFont, TheCharacterGeneratorHoldsTheCommittedFont) {
    const std::string committed = ReadFile(kAssets / "vga_font.bin");
    EXPECT_EQ(std::string(VgaFont.begin(), VgaFont.end()), committed);
}

// Only the blank codes look alike; any other pair of equal glyphs is a slip of the pen.
TEST(VgaFont, EveryCodeButTheBlanksHasAGlyphOfItsOwn) {
    const std::set<int> blanks = {0x00, 0x20, 0xFF};
    std::map<Glyph, int> seen;
    for (int code = 0; code < pc::kVgaFontCodes; ++code) {
        const Glyph glyph = GlyphOf(code);
        if (blanks.count(code)) {
            EXPECT_EQ(glyph, Glyph{}) << "code " << code << " must be blank";
            continue;
        }
        EXPECT_NE(glyph, Glyph{}) << "code " << code << " is blank";
        const auto [where, added] = seen.emplace(glyph, code);
        EXPECT_TRUE(added) << "code " << code << " looks like code " << where->second;
    }
}

// ---------------------------------------------------------------------------------------
// Line graphics. Each box-drawing code connects to some of its four neighbours with a single
// or a double line, as its Unicode name says (e.g. C9h, double down and right).

enum Line { kNone = 0, kSingle = 1, kDouble = 2 };

struct Arms {
    Line up, down, left, right;
};

const std::map<int, Arms> kBoxCodes = {
    {0xB3, {kSingle, kSingle, kNone, kNone}},     {0xB4, {kSingle, kSingle, kSingle, kNone}},
    {0xB5, {kSingle, kSingle, kDouble, kNone}},   {0xB6, {kDouble, kDouble, kSingle, kNone}},
    {0xB7, {kNone, kDouble, kSingle, kNone}},     {0xB8, {kNone, kSingle, kDouble, kNone}},
    {0xB9, {kDouble, kDouble, kDouble, kNone}},   {0xBA, {kDouble, kDouble, kNone, kNone}},
    {0xBB, {kNone, kDouble, kDouble, kNone}},     {0xBC, {kDouble, kNone, kDouble, kNone}},
    {0xBD, {kDouble, kNone, kSingle, kNone}},     {0xBE, {kSingle, kNone, kDouble, kNone}},
    {0xBF, {kNone, kSingle, kSingle, kNone}},     {0xC0, {kSingle, kNone, kNone, kSingle}},
    {0xC1, {kSingle, kNone, kSingle, kSingle}},   {0xC2, {kNone, kSingle, kSingle, kSingle}},
    {0xC3, {kSingle, kSingle, kNone, kSingle}},   {0xC4, {kNone, kNone, kSingle, kSingle}},
    {0xC5, {kSingle, kSingle, kSingle, kSingle}}, {0xC6, {kSingle, kSingle, kNone, kDouble}},
    {0xC7, {kDouble, kDouble, kNone, kSingle}},   {0xC8, {kDouble, kNone, kNone, kDouble}},
    {0xC9, {kNone, kDouble, kNone, kDouble}},     {0xCA, {kDouble, kNone, kDouble, kDouble}},
    {0xCB, {kNone, kDouble, kDouble, kDouble}},   {0xCC, {kDouble, kDouble, kNone, kDouble}},
    {0xCD, {kNone, kNone, kDouble, kDouble}},     {0xCE, {kDouble, kDouble, kDouble, kDouble}},
    {0xCF, {kSingle, kNone, kDouble, kDouble}},   {0xD0, {kDouble, kNone, kSingle, kSingle}},
    {0xD1, {kNone, kSingle, kDouble, kDouble}},   {0xD2, {kNone, kDouble, kSingle, kSingle}},
    {0xD3, {kDouble, kNone, kNone, kSingle}},     {0xD4, {kSingle, kNone, kNone, kDouble}},
    {0xD5, {kNone, kSingle, kNone, kDouble}},     {0xD6, {kNone, kDouble, kNone, kSingle}},
    {0xD7, {kDouble, kDouble, kSingle, kSingle}}, {0xD8, {kSingle, kSingle, kDouble, kDouble}},
    {0xD9, {kSingle, kNone, kSingle, kNone}},     {0xDA, {kNone, kSingle, kNone, kSingle}},
};

enum Edge { kTop, kBottom, kLeft, kRight };
const char* const kEdgeNames[] = {"up", "down", "left", "right"};

// The pixels a glyph shows along one edge: columns across the top or bottom row, rows down
// the left or right column, as a bit set.
std::uint32_t EdgeOf(const Glyph& glyph, Edge edge) {
    std::uint32_t bits = 0;
    if (edge == kTop || edge == kBottom) {
        const int row = edge == kTop ? 0 : kRows - 1;
        for (int column = 0; column < kColumns; ++column) {
            if (glyph.At(row, column)) bits |= 1u << column;
        }
    } else {
        const int column = edge == kLeft ? 0 : kColumns - 1;
        for (int row = 0; row < kRows; ++row) {
            if (glyph.At(row, column)) bits |= 1u << row;
        }
    }
    return bits;
}

// Where lines cross a cell's edge is set by the four straight lines: a glyph whose line
// leaves by an edge must put its strokes exactly where the straight line of that kind does,
// or it will not meet the neighbour beyond the edge.
struct LinePlaces {
    std::uint32_t vertical[3];    // along the top and bottom edges: none, single, double
    std::uint32_t horizontal[3];  // along the left and right edges
};

LinePlaces PlacesFromStraightLines() {
    return {{0, EdgeOf(GlyphOf(0xB3), kTop), EdgeOf(GlyphOf(0xBA), kTop)},
            {0, EdgeOf(GlyphOf(0xC4), kLeft), EdgeOf(GlyphOf(0xCD), kLeft)}};
}

TEST(VgaFontLines, StraightLinesRunUnbrokenAcrossTheCell) {
    for (int code : {0xB3, 0xBA}) {
        const Glyph glyph = GlyphOf(code);
        EXPECT_NE(glyph.rows[0], 0) << "code " << code;
        for (int row = 1; row < kRows; ++row) {
            EXPECT_EQ(glyph.rows[row], glyph.rows[0]) << "code " << code << " row " << row;
        }
    }
    for (int code : {0xC4, 0xCD}) {
        const Glyph glyph = GlyphOf(code);
        for (int row = 0; row < kRows; ++row) {
            EXPECT_TRUE(glyph.rows[row] == 0 || glyph.rows[row] == 0xFF)
                << "code " << code << " row " << row;
        }
    }
    const LinePlaces places = PlacesFromStraightLines();
    // A double line is two strokes, each as wide as the single line's stroke.
    EXPECT_EQ(std::popcount(places.vertical[kDouble]), 2 * std::popcount(places.vertical[kSingle]));
    EXPECT_EQ(std::popcount(places.horizontal[kDouble]),
              2 * std::popcount(places.horizontal[kSingle]));
}

TEST(VgaFontLines, EveryBoxGlyphMeetsItsNeighboursAtTheEdges) {
    const LinePlaces places = PlacesFromStraightLines();
    for (const auto& [code, arms] : kBoxCodes) {
        const Glyph glyph = GlyphOf(code);
        EXPECT_EQ(EdgeOf(glyph, kTop), places.vertical[arms.up]) << std::hex << "code " << code;
        EXPECT_EQ(EdgeOf(glyph, kBottom), places.vertical[arms.down])
            << std::hex << "code " << code;
        EXPECT_EQ(EdgeOf(glyph, kLeft), places.horizontal[arms.left])
            << std::hex << "code " << code;
        EXPECT_EQ(EdgeOf(glyph, kRight), places.horizontal[arms.right])
            << std::hex << "code " << code;
    }
}

// The screen widens a cell by a ninth column that repeats the eighth only for C0h..DFh; a line
// leaving by the right anywhere else would stop one pixel short of its neighbour.
TEST(VgaFontLines, LinesRunRightOnlyWhereTheNinthColumnRepeatsTheEighth) {
    for (const auto& [code, arms] : kBoxCodes) {
        if (arms.right != kNone) {
            EXPECT_TRUE(pc::RepeatsEighthColumn(std::uint8_t(code))) << std::hex << "code " << code;
        }
    }
    for (int code : {0xDB, 0xDC, 0xDE, 0xDF}) {
        EXPECT_TRUE(pc::RepeatsEighthColumn(std::uint8_t(code))) << std::hex << "code " << code;
    }
}

// The glyph's strokes, as 4-connected groups of pixels, with the edges each group reaches.
struct Stroke {
    std::set<Edge> edges;
};

std::vector<Stroke> StrokesOf(const Glyph& glyph) {
    std::array<std::array<bool, kColumns>, kRows> seen{};
    std::vector<Stroke> strokes;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (!glyph.At(row, column) || seen[row][column]) continue;
            Stroke stroke;
            std::vector<std::pair<int, int>> pending = {{row, column}};
            seen[row][column] = true;
            while (!pending.empty()) {
                const auto [r, c] = pending.back();
                pending.pop_back();
                if (r == 0) stroke.edges.insert(kTop);
                if (r == kRows - 1) stroke.edges.insert(kBottom);
                if (c == 0) stroke.edges.insert(kLeft);
                if (c == kColumns - 1) stroke.edges.insert(kRight);
                const std::pair<int, int> next[] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
                for (const auto& [nr, nc] : next) {
                    if (nr < 0 || nr >= kRows || nc < 0 || nc >= kColumns) continue;
                    if (!glyph.At(nr, nc) || seen[nr][nc]) continue;
                    seen[nr][nc] = true;
                    pending.push_back({nr, nc});
                }
            }
            strokes.push_back(stroke);
        }
    }
    return strokes;
}

// Every stroke leads from one edge to another (no stubs, no stray pixels), and every two
// arms at right angles are joined by a stroke: a corner or tee is one figure, not lines that
// merely pass each other.
TEST(VgaFontLines, EveryBoxGlyphIsJoinedStrokesFromEdgeToEdge) {
    for (const auto& [code, arms] : kBoxCodes) {
        const std::vector<Stroke> strokes = StrokesOf(GlyphOf(code));
        for (const Stroke& stroke : strokes) {
            EXPECT_GE(stroke.edges.size(), 2u) << std::hex << "code " << code << " has a stub";
        }
        auto joined = [&](Edge a, Edge b) {
            for (const Stroke& stroke : strokes) {
                if (stroke.edges.count(a) && stroke.edges.count(b)) return true;
            }
            return false;
        };
        for (Edge vertical : {kTop, kBottom}) {
            for (Edge horizontal : {kLeft, kRight}) {
                const Line v = vertical == kTop ? arms.up : arms.down;
                const Line h = horizontal == kLeft ? arms.left : arms.right;
                if (v != kNone && h != kNone) {
                    EXPECT_TRUE(joined(vertical, horizontal))
                        << std::hex << "code " << code << ": arms " << kEdgeNames[vertical]
                        << " and " << kEdgeNames[horizontal] << " do not meet";
                }
            }
        }
    }
}

// Block glyphs fill exactly their part of the cell, so that halves of two cells make a
// seamless whole and a full block is solid.
TEST(VgaFontBlocks, EachBlockFillsExactlyItsPartOfTheCell) {
    struct Block {
        int code;
        const char* name;
        int first_row, last_row, first_column, last_column;
    };
    const Block blocks[] = {
        {0xDB, "full block", 0, 15, 0, 7},      {0xDC, "lower half block", 8, 15, 0, 7},
        {0xDD, "left half block", 0, 15, 0, 3}, {0xDE, "right half block", 0, 15, 4, 7},
        {0xDF, "upper half block", 0, 7, 0, 7},
    };
    for (const Block& block : blocks) {
        const Glyph glyph = GlyphOf(block.code);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const bool inside = row >= block.first_row && row <= block.last_row &&
                                    column >= block.first_column && column <= block.last_column;
                EXPECT_EQ(glyph.At(row, column), inside)
                    << block.name << " row " << row << " column " << column;
            }
        }
    }
}

// The three shades cover a quarter, a half and three quarters of every row, as an even
// texture: in the light and medium shades no two set pixels touch, in the dark shade no two
// clear ones do, so a shaded area shows no bands or clumps.
TEST(VgaFontBlocks, ShadesAreEvenTexturesOfAQuarterAHalfAndThreeQuarters) {
    struct Shade {
        int code;
        int pixels_per_row;
        bool set_pixels_isolated;
    };
    const Shade shades[] = {{0xB0, 2, true}, {0xB1, 4, true}, {0xB2, 6, false}};
    for (const Shade& shade : shades) {
        const Glyph glyph = GlyphOf(shade.code);
        auto dot = [&](int row, int column) {
            return glyph.At(row, column) == shade.set_pixels_isolated;
        };
        for (int row = 0; row < kRows; ++row) {
            EXPECT_EQ(std::popcount(glyph.rows[row]), shade.pixels_per_row)
                << std::hex << "code " << shade.code << std::dec << " row " << row;
            for (int column = 0; column < kColumns; ++column) {
                if (!dot(row, column)) continue;
                const bool touches = (column + 1 < kColumns && dot(row, column + 1)) ||
                                     (row + 1 < kRows && dot(row + 1, column));
                EXPECT_FALSE(touches) << std::hex << "code " << shade.code << std::dec << " row "
                                      << row << " column " << column;
            }
        }
    }
}

}  // namespace
