// The 8x8 ROM font: the committed binary is what make_rom_font makes of its source, the tool
// refuses malformed sources, the BIOS serves exactly that binary, and the glyphs survive the
// scroller's every-second-column sampling.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "effects/scroll_text.h"
#include "font_tool.h"
#include "pc/services.h"

#ifndef VELOX_ASSETS_DIR
#error "VELOX_ASSETS_DIR must name the assets directory"
#endif
#ifndef MAKE_ROM_FONT
#error "MAKE_ROM_FONT must name the make_rom_font tool"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = VELOX_ASSETS_DIR;

// Runs the tool; true when it succeeds.
bool MakeRomFont(const fs::path& in, const fs::path& out) {
    return MakeFont(MAKE_ROM_FONT, in, out);
}

TEST(MakeRomFont, ReproducesTheCommittedFont) {
    const fs::path out = fs::path(testing::TempDir()) / "rom_font_rebuilt.bin";
    ASSERT_TRUE(MakeRomFont(kAssets / "rom_font.txt", out));
    const std::string rebuilt = ReadFile(out);
    EXPECT_EQ(rebuilt.size(), 1024u);
    EXPECT_EQ(rebuilt, ReadFile(kAssets / "rom_font.bin"))
        << "assets/rom_font.bin is stale: rebuild it from assets/rom_font.txt";
    fs::remove(out);
}

TEST(MakeRomFont, RefusesMalformedSourcesAndWritesNothing) {
    const std::string good = ReadFile(kAssets / "rom_font.txt");
    struct Case {
        const char* what;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"code defined twice", Edit(good, "code 66 'B'", "code 66 'B'", "code 65 'A'")},
        {"code missing", good.substr(0, good.find("code 127"))},
        {"row of 7 cells", Edit(good, "code 67 'C'", "..####..", "..####.")},
        {"row of 9 cells", Edit(good, "code 67 'C'", "..####..", "..####...")},
        {"cell neither # nor .", Edit(good, "code 68 'D'", "#####...", "#####..x")},
        {"label not the character", Edit(good, "code 69 'E'", "code 69 'E'", "code 69 'e'")},
        {"code out of range", Edit(good, "code 127", "code 127", "code 128")},
        {"glyph cut short", good.substr(0, good.rfind("........"))},
        {"text between blocks", Edit(good, "code 70 'F'", "code 70 'F'", "glyph F\ncode 70 'F'")},
    };
    const fs::path in = fs::path(testing::TempDir()) / "rom_font_bad.txt";
    const fs::path out = fs::path(testing::TempDir()) / "rom_font_bad.bin";
    for (const Case& c : cases) {
        ASSERT_NE(c.source, good) << c.what << ": the edit did not apply";
        fs::remove(out);
        WriteFile(in, c.source);
        EXPECT_FALSE(MakeRomFont(in, out)) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
    fs::remove(in);
}

using Glyph = std::array<std::uint8_t, 8>;
using Font = std::array<std::uint8_t, 1024>;

Glyph GlyphOf(const Font& font, int code) {
    Glyph glyph{};
    for (int row = 0; row < 8; ++row) glyph[row] = font[code * 8 + row];
    return glyph;
}

TEST(RomFont, TheBiosServesTheCommittedFont) {
    const std::string committed = ReadFile(kAssets / "rom_font.bin");
    const Font& rom = pc::BiosFont();
    EXPECT_EQ(std::string(rom.begin(), rom.end()), committed);
}

TEST(RomFont, BlankCodeZeroAndVisiblePrintables) {
    const Font& font = pc::BiosFont();
    EXPECT_EQ(GlyphOf(font, 0), Glyph{}) << "code 0 fills the scroll text's tail: it must be blank";
    EXPECT_EQ(GlyphOf(font, ' '), Glyph{});
    for (int code = 33; code <= 126; ++code) {
        EXPECT_NE(GlyphOf(font, code), Glyph{}) << "code " << code << " is blank";
    }
}

// The characters the scroll text may use: its own, and the letters, digits and punctuation a
// new text would most likely need.
std::string ScrollerCharacters() {
    std::string characters = "0123456789.,:;!?'\"-()";
    for (char c = 'A'; c <= 'Z'; ++c) characters += c;
    for (char c = 'a'; c <= 'y'; ++c) characters += c;
    characters.append(storedScrollText.begin(), storedScrollText.end());
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

// The scroller shows glyph columns 1, 3, 5 and 7 only (bits 40h, 10h, 04h, 01h). Every row a
// character draws must keep a pixel there, and column 7, the gap between neighbouring
// characters on screen, stays clear.
TEST(RomFont, ScrollTextCharactersSurviveHalfWidth) {
    const Font& font = pc::BiosFont();
    for (char c : ScrollerCharacters()) {
        if (c == ' ') continue;
        const Glyph glyph = GlyphOf(font, static_cast<unsigned char>(c));
        for (int row = 0; row < 8; ++row) {
            if (glyph[row] != 0) {
                EXPECT_NE(glyph[row] & 0x54, 0) << "'" << c << "' row " << row << " vanishes";
            }
            EXPECT_EQ(glyph[row] & 0x01, 0) << "'" << c << "' row " << row << " uses column 7";
        }
    }
}

// Half width leaves three columns a character; no two characters may come out the same.
TEST(RomFont, ScrollTextCharactersStayDistinctAtHalfWidth) {
    const Font& font = pc::BiosFont();
    std::map<Glyph, char> shown;
    for (char c : ScrollerCharacters()) {
        Glyph half = GlyphOf(font, static_cast<unsigned char>(c));
        for (std::uint8_t& row : half) row &= 0x55;
        const auto [where, added] = shown.emplace(half, c);
        EXPECT_TRUE(added) << "'" << c << "' shows as '" << where->second << "'";
    }
}

}  // namespace
