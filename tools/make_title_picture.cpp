// make_title_picture: draws the VELOX title picture and its palette, and writes them as the
// two raw files the intro stores.
//
//   make_title_picture OUTDIR
//
// writes OUTDIR/title_picture.bin (320 x 155 palette indices, row by row from the top, no
// header) and OUTDIR/title_palette.bin (256 entries of red, green, blue, each a 6-bit DAC
// value). Everything is drawn here from geometry and a small built-in pixel font, so every run
// gives the same bytes. The committed assets/title_picture.bin and assets/title_palette.bin
// are this tool's output.
//
// Build: g++ -std=c++20 -O2 -Wall -Wextra make_title_picture.cpp -o make_title_picture
// Look at the result with preview_title.
//
// The title screen lays its effects into and around the picture, so the picture keeps this
// shape (checked below before anything is written):
//   - rows 0..9 and rows 125..154 are index 0: the ceiling shows above the artwork, and the
//     scroller band and the rows under it start out empty;
//   - the artwork lies in rows 10..124, columns 2..319; columns 0 and 1 are index 0 in every
//     row;
//   - the artwork reaches column 319 in every one of rows 56..74;
//   - the only indices are 0, the blue ramp 144..159 and a few glint pixels of the floor
//     indices 96, 97, 98, 100 and 106 in rows 19..124 (on screen those take the moving floor's
//     colours, so the glints flicker with it);
//   - every row 70..124 keeps, besides its first index-0 pixel at column 1 or later, another
//     index-0 pixel at least two columns further right, because the stars of these rows hop
//     from black pixel to black pixel and would never finish their pass without one. The
//     artwork leaves well over a hundred black pixels in each of these rows.
//
// Index 0 of rows 1..60 is replaced by the ceiling on screen, so the letters' upper half sits
// on the moving checkerboard; their dark outline keeps them apart from it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 155;

// Rows and columns the shape rules are about.
constexpr int kArtworkFirstRow = 10;
constexpr int kArtworkLastRow = 124;
constexpr int kArtworkFirstColumn = 2;
constexpr int kRightEdgeFirstRow = 56;
constexpr int kRightEdgeLastRow = 74;
constexpr int kCeilingLastRow = 60;
constexpr int kStarFirstRow = 70;
constexpr int kStarLastRow = 124;
constexpr int kGlintFirstRow = 19;
constexpr int kRoomyStarRowZeros = 100;

// Palette indices.
constexpr std::uint8_t kBlack = 0;
constexpr int kRampFirst = 144;  // brightest blue
constexpr int kRampLast = 159;   // darkest blue
constexpr int kRampSteps = kRampLast - kRampFirst;
constexpr std::uint8_t kGlintCore = 100;
constexpr std::uint8_t kGlintArm = 97;
constexpr std::uint8_t kGlintTip = 96;
constexpr std::uint8_t kDustBright = 106;
constexpr std::uint8_t kDustDim = 98;

// The ramp index for a brightness from 0.0 (darkest) to 1.0 (brightest).
std::uint8_t Ramp(double brightness) {
    const double clamped = std::clamp(brightness, 0.0, 1.0);
    const int step = static_cast<int>(std::lround((1.0 - clamped) * kRampSteps));
    return static_cast<std::uint8_t>(kRampFirst + step);
}

// The ramp index `steps` darker than the brightest.
std::uint8_t RampStep(int steps) {
    return static_cast<std::uint8_t>(kRampFirst + std::clamp(steps, 0, kRampSteps));
}

struct Point {
    double x;
    double y;
};

// A convex polygon, its corners in clockwise or anticlockwise order.
struct Polygon {
    std::vector<Point> corners;

    bool Contains(Point p) const {
        bool any_positive = false;
        bool any_negative = false;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point a = corners[i];
            const Point b = corners[(i + 1) % corners.size()];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            any_positive = any_positive || cross > 0;
            any_negative = any_negative || cross < 0;
        }
        return !(any_positive && any_negative);
    }
};

Polygon Rectangle(double left, double top, double right, double bottom) {
    return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

// A rectangle with its corners cut off at 45 degrees by `cut` pixels.
Polygon ChamferedRectangle(double left, double top, double right, double bottom, double cut) {
    return {{{left + cut, top},
             {right - cut, top},
             {right, top + cut},
             {right, bottom - cut},
             {right - cut, bottom},
             {left + cut, bottom},
             {left, bottom - cut},
             {left, top + cut}}};
}

// A letter in its own upright coordinates: x from 0 to `width`, y from 0 (top) to the cap
// height. A point belongs to it when a solid part holds it and no cut-out does.
struct Glyph {
    double width;
    std::vector<Polygon> solids;
    std::vector<Polygon> cutouts;

    bool Contains(Point p) const {
        const auto holds = [p](const Polygon& polygon) { return polygon.Contains(p); };
        return std::any_of(solids.begin(), solids.end(), holds) &&
               std::none_of(cutouts.begin(), cutouts.end(), holds);
    }
};

// The logo letters. Stems are kStem wide, bars kBar high; the letters are drawn upright here
// and leaned forwards when they are placed.
constexpr double kCapHeight = 86;
constexpr double kStem = 13;
constexpr double kBar = 12;
constexpr double kDiagonal = 17;  // horizontal width of a diagonal stroke
constexpr double kCorner = 6;     // chamfer of the outer corners

Glyph LetterV() {
    constexpr double w = 56;
    constexpr double mid = w / 2;
    constexpr double foot = 18;  // width of the V's flat bottom
    return {w,
            {{{{0, 0}, {kDiagonal, 0}, {mid + foot / 2, kCapHeight}, {mid - foot / 2, kCapHeight}}},
             {{{w - kDiagonal, 0},
               {w, 0},
               {mid + foot / 2, kCapHeight},
               {mid - foot / 2, kCapHeight}}}},
            {}};
}

Glyph LetterE() {
    constexpr double w = 40;
    constexpr double h = kCapHeight;
    const double middle_top = (h - kBar) / 2;
    return {w,
            {ChamferedRectangle(0, 0, w, h, kCorner)},
            {Rectangle(kStem, kBar, w + 1, middle_top),
             Rectangle(kStem, middle_top + kBar, w + 1, h - kBar),
             Rectangle(w - 8, middle_top - 1, w + 1, middle_top + kBar + 1)}};
}

Glyph LetterL() {
    constexpr double w = 38;
    constexpr double h = kCapHeight;
    return {w, {ChamferedRectangle(0, 0, w, h, kCorner)}, {Rectangle(kStem, -1, w + 1, h - kBar)}};
}

Glyph LetterO() {
    constexpr double w = 48;
    constexpr double h = kCapHeight;
    return {w,
            {ChamferedRectangle(0, 0, w, h, 15)},
            {ChamferedRectangle(kStem, kBar, w - kStem, h - kBar, 6)}};
}

Glyph LetterX() {
    constexpr double w = 50;
    constexpr double h = kCapHeight;
    return {w,
            {{{{0, 0}, {kDiagonal, 0}, {w, h}, {w - kDiagonal, h}}},
             {{{w - kDiagonal, 0}, {w, 0}, {kDiagonal, h}, {0, h}}}},
            {}};
}

// A picture-sized layer of yes/no pixels.
class Mask {
public:
    Mask() : bits_(kWidth * kHeight, 0) {}

    bool At(int x, int y) const {
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight && bits_[y * kWidth + x] != 0;
    }
    void Set(int x, int y, bool on = true) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) bits_[y * kWidth + x] = on ? 1 : 0;
    }

    // Every pixel within one step (8 neighbours) of a set pixel, the set pixels included.
    Mask Grown() const {
        Mask grown;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = At(x + dx, y + dy);
                }
                grown.Set(x, y, near);
            }
        }
        return grown;
    }

private:
    std::vector<std::uint8_t> bits_;
};

struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight, kBlack);

    std::uint8_t At(int x, int y) const { return pixels[y * kWidth + x]; }
    void Set(int x, int y, std::uint8_t index) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[y * kWidth + x] = index;
    }
};

// The logo's letters, leaned forwards and set side by side.
struct Logo {
    static constexpr double kLean = 0.18;  // columns to the right per row upwards
    static constexpr double kTop = 19;
    static constexpr double kLeft = 14;
    static constexpr double kGap = 7;

    std::vector<Glyph> letters = {LetterV(), LetterE(), LetterL(), LetterO(), LetterX()};
    std::vector<double> lefts;  // each letter's left edge at its baseline

    Logo() {
        double left = kLeft;
        for (const Glyph& letter : letters) {
            lefts.push_back(left);
            left += letter.width + kGap;
        }
    }

    // The centre of pixel (x, y) in the upright coordinates of letter i.
    Point Local(int i, int x, int y) const {
        const double local_y = y + 0.5 - kTop;
        return {x + 0.5 - lefts[i] - (kCapHeight - local_y) * kLean, local_y};
    }

    // Which letter (0-based) covers the pixel, or -1.
    int LetterAt(int x, int y) const {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (letters[i].Contains(Local(static_cast<int>(i), x, y))) return static_cast<int>(i);
        }
        return -1;
    }
};

// The speed trail: a beam behind the letters at the ceiling's far edge. It grows out of a
// point at the left and flares at the right edge, where it is 19 rows high (rows 56..74); only
// that flare reaches into the stars' rows.
struct Trail {
    static constexpr double kTipX = 3;
    static constexpr double kTipY = 63;
    static constexpr double kGrowEnd = 70;  // where the beam has its full body
    static constexpr double kBodyTop = 58;
    static constexpr double kBodyBottom = 69;
    static constexpr double kFlareStart = 290;
    static constexpr double kEndTop = kRightEdgeFirstRow;
    static constexpr double kEndBottom = kRightEdgeLastRow + 1;

    // How far the beam has grown (0..1) and flared (0..1) at column position x.
    static double Grown(double x) { return std::clamp((x - kTipX) / (kGrowEnd - kTipX), 0.0, 1.0); }
    static double Flared(double x) {
        const double t = std::clamp((x - kFlareStart) / (kWidth - kFlareStart), 0.0, 1.0);
        return t * t;
    }
    static double Top(double x) {
        return kTipY + (kBodyTop - kTipY) * Grown(x) + (kEndTop - kBodyTop) * Flared(x);
    }
    static double Bottom(double x) {
        return kTipY + (kBodyBottom - kTipY) * Grown(x) + (kEndBottom - kBodyBottom) * Flared(x);
    }
    static bool Contains(int x, int y) {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        return cx >= kTipX && cy >= Top(cx) - 0.5 && cy < Bottom(cx) + 0.5;
    }
    // 0 at the top edge, 1 at the bottom edge.
    static double Depth(int x, int y) {
        const double cx = x + 0.5;
        return std::clamp((y + 0.5 - Top(cx)) / (Bottom(cx) - Top(cx)), 0.0, 1.0);
    }
};

// 4 x 4 ordered dither thresholds, 0..15.
constexpr std::array<std::array<int, 4>, 4> kBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// The small font of the tagline: 5 x 7 cells, '#' is ink.
struct SmallGlyph {
    char code;
    std::array<std::string_view, 7> rows;
};

constexpr int kSmallWidth = 5;
constexpr int kSmallHeight = 7;

constexpr std::array kSmallFont = {
    SmallGlyph{' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    SmallGlyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    SmallGlyph{'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    SmallGlyph{'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    SmallGlyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    SmallGlyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    SmallGlyph{'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    SmallGlyph{'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    SmallGlyph{'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    SmallGlyph{'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    SmallGlyph{'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    SmallGlyph{'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    SmallGlyph{'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    SmallGlyph{'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    SmallGlyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    SmallGlyph{'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    SmallGlyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    SmallGlyph{'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    SmallGlyph{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    SmallGlyph{'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    SmallGlyph{'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    SmallGlyph{'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    SmallGlyph{'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    SmallGlyph{'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    SmallGlyph{'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    SmallGlyph{'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    SmallGlyph{'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    SmallGlyph{'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    SmallGlyph{'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
};

const SmallGlyph* FindSmallGlyph(char code) {
    for (const SmallGlyph& glyph : kSmallFont) {
        if (glyph.code == code) return &glyph;
    }
    return nullptr;
}

constexpr std::string_view kTagline = "SWIFT AS LIGHT  *  BULLETIN BOARD NETWORK";
constexpr int kTaglineTop = 113;
constexpr int kSmallAdvance = kSmallWidth + 1;

int TaglineWidth() {
    return static_cast<int>(kTagline.size()) * kSmallAdvance - 1;
}

// Draws the tagline centred under the logo, shaded from bright at its top to mid-blue at its
// foot, with a dark shadow one pixel down and right.
bool DrawTagline(Picture& picture, int& left_out, int& right_out) {
    const int left = (kWidth - TaglineWidth()) / 2 + 1;
    Mask ink;
    for (std::size_t i = 0; i < kTagline.size(); ++i) {
        const SmallGlyph* glyph = FindSmallGlyph(kTagline[i]);
        if (glyph == nullptr) {
            std::cerr << "make_title_picture: no small glyph for '" << kTagline[i] << "'\n";
            return false;
        }
        for (int row = 0; row < kSmallHeight; ++row) {
            for (int column = 0; column < kSmallWidth; ++column) {
                if (glyph->rows[row][column] == '#') {
                    ink.Set(left + static_cast<int>(i) * kSmallAdvance + column, kTaglineTop + row);
                }
            }
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (ink.At(x, y)) {
                picture.Set(x, y, RampStep(y - kTaglineTop));
            } else if (ink.At(x - 1, y - 1)) {
                picture.Set(x, y, RampStep(kRampSteps - 1));
            }
        }
    }
    left_out = left;
    right_out = left + TaglineWidth() - 1;
    return true;
}

// Thin rules either side of the tagline that thin out into dots towards the screen edges.
void DrawRules(Picture& picture, int tagline_left, int tagline_right) {
    const int y = kTaglineTop + kSmallHeight / 2;
    constexpr int kSpace = 6;
    constexpr int kSolid = 18;
    constexpr int kFade = 22;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kSolid + kFade; ++i) {
            const int x = side == 0 ? tagline_left - kSpace - i : tagline_right + kSpace + i;
            if (x < kArtworkFirstColumn || x >= kWidth) continue;
            const bool solid = i < kSolid;
            const int density = solid ? 16 : 16 - (i - kSolid) * 16 / kFade;
            if (!solid && (i % 2 == 1 || kBayer[0][(i / 2) % 4] >= density)) continue;
            picture.Set(x, y, RampStep(2 + i * 10 / (kSolid + kFade)));
        }
    }
}

struct Slope {
    double rim_distance;  // to the nearest pixel outside the shape
    double normal_x;      // outward direction of the shape's edge nearby, unit length
    double normal_y;
};

// How a pixel of `shape` lies against the shape's edge. The normal averages the directions to
// all outside pixels within kReach, so staircase edges still give an even slope.
Slope SlopeAt(const Mask& shape, int x, int y) {
    constexpr int kReach = 3;
    Slope slope{1e9, 0, 0};
    for (int dy = -kReach; dy <= kReach; ++dy) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
            if (shape.At(x + dx, y + dy) || dx * dx + dy * dy > kReach * kReach) continue;
            const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            slope.rim_distance = std::min(slope.rim_distance, distance);
            slope.normal_x += dx / distance;
            slope.normal_y += dy / distance;
        }
    }
    const double length =
        std::sqrt(slope.normal_x * slope.normal_x + slope.normal_y * slope.normal_y);
    if (length > 0) {
        slope.normal_x /= length;
        slope.normal_y /= length;
    }
    return slope;
}

// Which logo letter (0-based) covers each pixel, or -1.
std::vector<int> LetterMap() {
    const Logo logo;
    std::vector<int> letter_of(kWidth * kHeight, -1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x)
            letter_of[y * kWidth + x] = logo.LetterAt(x, y);
    }
    return letter_of;
}

// The beam: a tube lit along its middle, fading in from its tip through an ordered dither.
void DrawTrail(Picture& picture, const Mask& trail) {
    constexpr int kFadeLength = 40;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x) {
            if (!trail.At(x, y)) continue;
            const int fade = std::min(16, (x - static_cast<int>(Trail::kTipX)) * 16 / kFadeLength);
            if (kBayer[y % 4][x % 4] >= fade) continue;
            const double across = std::abs(2 * Trail::Depth(x, y) - 1);  // 0 middle, 1 edges
            std::uint8_t index = Ramp(1.0 - across * across);
            if (!trail.At(x, y - 1)) index = RampStep(4);
            if (!trail.At(x, y + 1)) index = RampStep(kRampSteps);
            picture.Set(x, y, index);
        }
    }
}

// The letters' depth: each letter pushed back down and to the right. The side walls are in
// shadow, those under the letters a little less than those to their right, and darker further
// back. Returns the letters with their walls.
Mask DrawExtrusion(Picture& picture, const Mask& letters) {
    constexpr int kDepth = 5;
    Mask solid = letters;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x) {
            if (letters.At(x, y)) continue;
            for (int k = 1; k <= kDepth; ++k) {
                if (letters.At(x - k, y - k)) {
                    const Slope edge = SlopeAt(letters, x - k, y - k);
                    const double facing_down = (edge.normal_y - edge.normal_x + 1) / 2;  // 0..1
                    picture.Set(x, y, Ramp(0.08 + 0.22 * facing_down - 0.02 * k));
                    solid.Set(x, y);
                    break;
                }
            }
        }
    }
    return solid;
}

// A one-pixel rim around the letters: black where it crosses the beam, so the letters stand in
// front of it, and darkest blue over the ceiling, so the checkerboard does not run into them.
void DrawOutline(Picture& picture, const Mask& solid, const Mask& trail) {
    const Mask grown = solid.Grown();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x) {
            if (!grown.At(x, y) || solid.At(x, y)) continue;
            if (trail.At(x, y)) {
                picture.Set(x, y, kBlack);
            } else if (y <= kCeilingLastRow) {
                picture.Set(x, y, RampStep(kRampSteps));
            }
        }
    }
}

// The letter faces: chrome, a sky darkening upwards over a ground darkening towards a sharp
// horizon, inside a bevelled rim lit from the top left.
void DrawFaces(Picture& picture, const Mask& letters, const std::vector<int>& letter_of) {
    const Logo logo;
    constexpr int kBevel = 2;
    const double top = Logo::kTop;
    const double bottom = Logo::kTop + kCapHeight;
    const double horizon = top + kCapHeight * 0.5;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x) {
            if (!letters.At(x, y)) continue;
            const Slope slope = SlopeAt(letters, x, y);
            const double cy = y + 0.5;
            std::uint8_t index;
            if (slope.rim_distance <= kBevel) {
                // Outward slopes facing the top left catch the light.
                const double light = -(slope.normal_x + slope.normal_y) / std::sqrt(2.0);
                index = Ramp(0.5 + 0.55 * light);
            } else if (cy < horizon) {
                // A double streak of glare crosses each letter's sky, tilted against the lean.
                const int letter = letter_of[y * kWidth + x];
                const Point local = logo.Local(letter, x, y);
                const double streak = local.x + 0.7 * local.y - 0.55 * logo.letters[letter].width;
                if ((streak >= 0 && streak < 2.5) || (streak >= 4 && streak < 5)) {
                    index = RampStep(0);
                } else {
                    index = Ramp(0.3 + 0.7 * (cy - top) / (horizon - top));
                }
            } else if (cy < horizon + 1) {
                index = RampStep(kRampSteps - 1);
            } else {
                index = Ramp(0.2 + 0.65 * (cy - horizon) / (bottom - horizon));
            }
            picture.Set(x, y, index);
        }
    }
}

// A glint centred on (x, y): a core with arms, longer across than up and down.
void DrawGlint(Picture& picture, int x, int y) {
    picture.Set(x, y, kGlintCore);
    for (int d = 1; d <= 3; ++d) {
        const std::uint8_t index = d == 3 ? kGlintTip : kGlintArm;
        picture.Set(x - d, y, index);
        picture.Set(x + d, y, index);
        if (d < 3) {
            picture.Set(x, y - d, index);
            picture.Set(x, y + d, index);
        }
    }
}

// Glints on the top left corners of some letters: each sits just inside the corner pixel that
// lies furthest up and left.
void DrawGlints(Picture& picture, const std::vector<int>& letter_of) {
    for (int letter : {0, 3, 4}) {
        int best_x = 0;
        int best_y = 0;
        int best = 1 << 30;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (letter_of[y * kWidth + x] == letter && x + 2 * y < best) {
                    best = x + 2 * y;
                    best_x = x;
                    best_y = y;
                }
            }
        }
        DrawGlint(picture, best_x + 2, best_y + 3);
    }
}

std::optional<Picture> DrawPicture() {
    Picture picture;
    const std::vector<int> letter_of = LetterMap();
    Mask letters;
    Mask trail;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kArtworkFirstColumn; x < kWidth; ++x) {
            letters.Set(x, y, letter_of[y * kWidth + x] >= 0);
            trail.Set(x, y, Trail::Contains(x, y));
        }
    }
    DrawTrail(picture, trail);
    const Mask solid = DrawExtrusion(picture, letters);
    DrawOutline(picture, solid, trail);
    DrawFaces(picture, letters, letter_of);

    int tagline_left = 0;
    int tagline_right = 0;
    if (!DrawTagline(picture, tagline_left, tagline_right)) return std::nullopt;
    DrawRules(picture, tagline_left, tagline_right);

    DrawGlints(picture, letter_of);
    // Dust around the tagline.
    picture.Set(tagline_left - 10, kTaglineTop - 3, kDustBright);
    picture.Set(tagline_right + 12, kTaglineTop + 9, kDustBright);
    picture.Set(tagline_left + 40, kTaglineTop + 10, kDustDim);
    picture.Set(tagline_right - 70, kTaglineTop - 4, kDustDim);
    return picture;
}

using Palette = std::array<std::uint8_t, 768>;

struct PaletteEntry {
    int index;
    int red;
    int green;
    int blue;
};

// The entries the title screen's effects rely on.
constexpr std::array<PaletteEntry, 11> kFixedEntries = {{
    {0, 0, 0, 0},       // background: the empty pixels the stars move over
    {100, 1, 50, 0},    // a floor green, the glints' core
    {160, 60, 54, 63},  // the stars
    {240, 10, 49, 12},  // the scroller's rows, from green at the top...
    {241, 10, 49, 23},
    {242, 10, 49, 34},
    {243, 10, 49, 45},
    {244, 10, 42, 49},  // ...through cyan...
    {245, 10, 31, 49},
    {246, 10, 20, 49},
    {247, 11, 10, 49},  // ...to blue at the bottom
}};

constexpr int kRampTopBlue = 63;
constexpr int kRampBottomBlue = 16;

void SetEntry(Palette& palette, int index, int red, int green, int blue) {
    palette[3 * index] = static_cast<std::uint8_t>(red);
    palette[3 * index + 1] = static_cast<std::uint8_t>(green);
    palette[3 * index + 2] = static_cast<std::uint8_t>(blue);
}

Palette MakePalette() {
    Palette palette{};
    // 1..128 belong to the floor, whose colours replace them from the first frame on; until
    // then they hold greens of the same kind, brighter with each depth slice of 16. The glints
    // use 96..106 from this range.
    for (int index = 1; index <= 128; ++index) {
        const int slice = (index - 1) / 16;  // 0..7
        const int phase = (index - 1) % 16;  // 0..15
        const int green = 14 + 4 * slice + (phase < 8 ? 4 : 0);
        SetEntry(palette, index, 1, green, 0);
    }
    // The picture's blue ramp, falling evenly, rounded to the nearest DAC step.
    for (int step = 0; step <= kRampSteps; ++step) {
        const int twice = 2 * (kRampTopBlue * kRampSteps - (kRampTopBlue - kRampBottomBlue) * step);
        SetEntry(palette, kRampFirst + step, 0, 0, (twice + kRampSteps) / (2 * kRampSteps));
    }
    for (const PaletteEntry& entry : kFixedEntries) {
        SetEntry(palette, entry.index, entry.red, entry.green, entry.blue);
    }
    return palette;
}

constexpr std::array<std::uint8_t, 5> kGlintIndices = {kGlintTip, kGlintArm, kDustDim, kGlintCore,
                                                       kDustBright};

bool IsGlintIndex(std::uint8_t index) {
    return std::find(kGlintIndices.begin(), kGlintIndices.end(), index) != kGlintIndices.end();
}

// Checks the picture against the shape rules in the header comment; reports every failure.
bool CheckPicture(const Picture& picture) {
    bool ok = true;
    const auto fail = [&ok](const std::string& message) {
        std::cerr << "make_title_picture: " << message << '\n';
        ok = false;
    };
    int glints = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t index = picture.At(x, y);
            if (index == kBlack) continue;
            const std::string where =
                " at column " + std::to_string(x) + ", row " + std::to_string(y);
            if (y < kArtworkFirstRow || y > kArtworkLastRow || x < kArtworkFirstColumn) {
                fail("artwork outside its rows and columns" + where);
            }
            if (IsGlintIndex(index)) {
                ++glints;
                if (y < kGlintFirstRow) fail("glint above its rows" + where);
            } else if (index < kRampFirst || index > kRampLast) {
                fail("index " + std::to_string(index) + " is not in the picture's set" + where);
            }
        }
    }
    if (glints < 10 || glints > 40) fail(std::to_string(glints) + " glint pixels, not 10..40");
    for (std::uint8_t index : kGlintIndices) {
        if (std::find(picture.pixels.begin(), picture.pixels.end(), index) ==
            picture.pixels.end()) {
            fail("no glint pixel of index " + std::to_string(index));
        }
    }
    for (int y = kRightEdgeFirstRow; y <= kRightEdgeLastRow; ++y) {
        if (picture.At(kWidth - 1, y) == kBlack)
            fail("row " + std::to_string(y) + " misses column 319");
    }
    for (int y = kStarFirstRow; y <= kStarLastRow; ++y) {
        int first = 1;
        while (first < kWidth && picture.At(first, y) != kBlack) ++first;
        int second = first + 2;
        while (second < kWidth && picture.At(second, y) != kBlack) ++second;
        if (second >= kWidth) fail("row " + std::to_string(y) + " has no room for a star");
        const auto zeros = std::count(picture.pixels.begin() + y * kWidth,
                                      picture.pixels.begin() + (y + 1) * kWidth, kBlack);
        if (zeros < kRoomyStarRowZeros) {
            fail("row " + std::to_string(y) + " has only " + std::to_string(zeros) +
                 " black pixels");
        }
    }
    return ok;
}

// Checks that every component is a 6-bit value and that the ramp runs from kRampTopBlue to
// kRampBottomBlue in steps of 3 or 4 (47 / 15, rounded).
bool CheckPalette(const Palette& palette) {
    bool ok = std::all_of(palette.begin(), palette.end(), [](std::uint8_t c) { return c <= 63; });
    const auto blue = [&palette](int step) { return palette[3 * (kRampFirst + step) + 2]; };
    ok = ok && blue(0) == kRampTopBlue && blue(kRampSteps) == kRampBottomBlue;
    for (int step = 1; step <= kRampSteps; ++step) {
        const int fall = blue(step - 1) - blue(step);
        ok = ok && (fall == 3 || fall == 4) && palette[3 * (kRampFirst + step)] == 0 &&
             palette[3 * (kRampFirst + step) + 1] == 0;
    }
    if (!ok) std::cerr << "make_title_picture: palette is not 6-bit or its ramp is uneven\n";
    return ok;
}

bool WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::cerr << "make_title_picture: cannot write " << path.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_title_picture OUTDIR\n"
                     "  writes OUTDIR/title_picture.bin (320 x 155 indices) and\n"
                     "  OUTDIR/title_palette.bin (256 x red, green, blue, 6 bits each)\n";
        return 2;
    }
    const std::optional<Picture> drawn = DrawPicture();
    if (!drawn) return 1;
    const Picture& picture = *drawn;
    const Palette palette = MakePalette();
    if (!CheckPicture(picture) || !CheckPalette(palette)) return 1;
    const std::filesystem::path out_dir = argv[1];
    if (!WriteFile(out_dir / "title_picture.bin", picture.pixels.data(), picture.pixels.size()) ||
        !WriteFile(out_dir / "title_palette.bin", palette.data(), palette.size())) {
        return 1;
    }
    return 0;
}
