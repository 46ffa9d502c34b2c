// The end screen's script: its order of colours, lines, pauses and the clear, and the exact
// shape of every line form.

#include "endscreen/end_screen_script.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "end_screen_shape.h"
#include "endscreen/cp437_text.h"

namespace {

// Five spaces, four 0xC4 bytes, sixty-one 0xCD bytes and four more 0xC4 bytes: 5 + 4 + 61 + 4 = 74
// bytes, the same length as every Lines(3, 74) run in the shape.
const std::string kRuleBytes =
    std::string(5, ' ') + std::string(4, '\xC4') + std::string(61, '\xCD') + std::string(4, '\xC4');

// The script's lines, numbered from 1 like the screen's line ends.
std::vector<std::string_view> ScriptLines() {
    // The empty view at index 0 makes lines[n] the script's line n, so the tests can use the
    // shape's own line numbers.
    std::vector<std::string_view> lines = {{}};  // index 0 unused
    for (const EndStep& step : EndScreenScript) {
        // Only Line steps are counted, so colours, pauses and the clear never shift the numbering.
        if (step.kind == EndStepKind::Line) lines.push_back(step.text);
    }
    return lines;
}

// Expands each run of the shape into `count` steps and walks the script in lock-step, with `s` as
// the script index and `lineNumber` counting only lines.
TEST(EndScreenScript, FollowsTheScriptStepByStep) {
    std::size_t s = 0;
    int lineNumber = 0;
    for (const ExpectedRun& run : EndScreenShape()) {
        for (int k = 0; k < run.count; ++k, ++s) {
            // Stops before EndScreenScript[s] would read past the end of a script that is shorter
            // than the shape.
            ASSERT_LT(s, EndScreenScript.size()) << "script ends early, after line " << lineNumber;
            const EndStep& step = EndScreenScript[s];
            ASSERT_EQ(step.kind, run.kind) << "step " << s << ", after line " << lineNumber;
            if (run.kind == EndStepKind::Line) {
                ++lineNumber;
                // Only the length is compared here; the tests below check what the lines hold.
                EXPECT_EQ(step.text.size(), static_cast<std::size_t>(run.length))
                    << "line " << lineNumber;
            } else if (run.kind == EndStepKind::Colour) {
                EXPECT_EQ(step.a, run.a) << "colour after line " << lineNumber;
                EXPECT_EQ(step.b, run.b) << "colour after line " << lineNumber;
            }
        }
    }
    // After every run has matched, any steps left in the script are extra.
    EXPECT_EQ(s, EndScreenScript.size()) << "steps after the final colour";
    EXPECT_EQ(lineNumber, kEndScreenLines);
}

// Besides printable ASCII, these are the only bytes a line may hold: the same bytes the Cp437 test
// at the end maps its glyphs to.
TEST(EndScreenScript, EveryLineFitsTheScreenAndUsesOnlyKnownBytes) {
    const std::string_view glyphs =
        "\xDB\xDF\xDC\xDD\xDE\xB0\xB1\xB2\xFE\xC4\xCD\xF0\xF9\xFA\x92\x10\x11";
    const auto lines = ScriptLines();
    for (std::size_t n = 1; n < lines.size(); ++n) {
        EXPECT_LE(lines[n].size(), 78u) << "line " << n;
        for (char c : lines[n]) {
            // char may be signed, so bytes from 0x80 up fail this range test and must be found in
            // `glyphs`; find compares char values, so no cast is needed.
            const bool ascii = c >= 0x20 && c <= 0x7E;
            EXPECT_TRUE(ascii || glyphs.find(c) != std::string_view::npos)
                << "line " << n << " has byte " << static_cast<int>(static_cast<unsigned char>(c));
        }
    }
}

TEST(EndScreenScript, LogoIsDrawnInBlockCharactersOnly) {
    const std::string_view logoBytes = " \xDB\xDF\xDC\xDD\xDE\xB0\xB1\xB2\xFE";
    const auto lines = ScriptLines();
    std::size_t solid = 0;
    for (int n = 1; n <= 14; ++n) {
        for (char c : lines[n]) {
            EXPECT_NE(logoBytes.find(c), std::string_view::npos) << "logo line " << n;
            // The bool adds 0 or 1, so this counts the solid 0xDB blocks.
            solid += c == '\xDB';
        }
    }
    // A logo made only of spaces would pass the byte check above; this catches it.
    EXPECT_GT(solid, 100u) << "the logo is mostly empty";
}

TEST(EndScreenScript, RulesAndFramesAreExact) {
    const auto lines = ScriptLines();
    for (int n : {24, 26, 30, 32, 36, 38, 48, 50, 57, 59, 74, 76, 83, 85, 91, 97}) {
        EXPECT_EQ(lines[n], kRuleBytes) << "rule line " << n;
    }
    EXPECT_EQ(lines[15], std::string(29, ' ') + std::string(4, '\xC4') +
                             "\xF0  C  O  U  R  i  E  R  S  \xF0" + std::string(4, '\xC4'));

    const std::string_view board = lines[19];
    const std::string left = std::string(14, ' ') + std::string(6, '\xC4') + "\xF0  ";
    const std::string right = "  \xF0" + std::string(6, '\xC4');
    ASSERT_EQ(board.size(), left.size() + 33 + right.size());
    EXPECT_EQ(board.substr(0, left.size()), left);
    EXPECT_EQ(board.substr(left.size() + 33), right);
    const std::string_view name = board.substr(left.size(), 33);
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.back(), ' ');
}

// Each heading is 5 spaces, 0xF0, p spaces, 0x10, i spaces, the title, i spaces, 0x11, q spaces
// and 0xF0. For example, FOUNDER gives 5+1+24+1+2+13+2+1+24+1 = 74. Where the title length leaves
// an odd remainder, p and q differ.
TEST(EndScreenScript, HeadingsCentreTheirTitleBetweenPointers) {
    struct Heading {
        int line;
        std::string title;
        int p, i, q;
    };
    const std::vector<Heading> headings = {
        {25, "F O U N D E R", 24, 2, 24},
        {31, "S E N i O R   S T \x92 F F", 17, 4, 17},
        {37, "C O U R I E R I N G   T E \x92 M", 16, 2, 16},
        {49, "M E M B E R   B O \x92 R D S", 17, 2, 19},
        {58, "D i S T R O   S i T E S", 17, 3, 19},
        {75, "V E L O X   V G A   D I V I S I O N", 14, 2, 12},
        {84, "G R E E T S", 24, 2, 26},
    };
    const auto lines = ScriptLines();
    for (const Heading& h : headings) {
        const std::string expected = std::string(5, ' ') + "\xF0" + std::string(h.p, ' ') + "\x10" +
                                     std::string(h.i, ' ') + h.title + std::string(h.i, ' ') +
                                     "\x11" + std::string(h.q, ' ') + "\xF0";
        // Checks the table's own numbers first, so a wrong p, i or q shows up as a size error
        // before the line comparison.
        EXPECT_EQ(expected.size(), 74u) << h.title;
        EXPECT_EQ(lines[h.line], expected) << "heading line " << h.line;
    }
}

// A name or a handle: printable ASCII, no surrounding spaces.
void ExpectName(std::string_view name, int line) {
    // A failed ASSERT returns only from ExpectName; the calling test carries on.
    ASSERT_FALSE(name.empty()) << "line " << line;
    EXPECT_NE(name.front(), ' ') << "line " << line;
    EXPECT_NE(name.back(), ' ') << "line " << line;
    for (char c : name) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << line;
}

// The part of a dotted field before its dots; the field must end in at least one dot.
std::string_view BeforeDots(std::string_view field, int line) {
    // If the field is all dots, `end` is npos and end + 1 wraps to 0, so the result is empty and
    // ExpectName reports it. If the last byte is not a dot, end + 1 equals the size and the
    // expectation fails.
    const std::size_t end = field.find_last_not_of('.');
    EXPECT_LT(end + 1, field.size()) << "line " << line << ": field without a dot";
    return field.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

TEST(EndScreenScript, RosterRowsHaveBoardOperatorAndAreaCodeFields) {
    struct Row {
        int line;
        // An empty tag means the board name ends right where the dots begin.
        std::string_view tag;  // "" = none
    };
    std::vector<Row> rows = {{52, ".[whq]"}, {53, ".[courierhq]"}, {54, ""}, {55, ".]I["}};
    for (int n = 61; n <= 70; ++n) rows.push_back({n, ""});

    const auto lines = ScriptLines();
    for (const Row& row : rows) {
        const std::string_view text = lines[row.line];
        // Columns 0-7 are spaces, 8-31 hold the board field, 32-57 the operator field and 58-70
        // the phone: 1 + 3 + 9 = 13 bytes.
        ASSERT_EQ(text.size(), 71u);
        EXPECT_EQ(text.substr(0, 8), std::string(8, ' ')) << "line " << row.line;

        std::string_view board = BeforeDots(text.substr(8, 24), row.line);
        if (!row.tag.empty()) {
            // The tag sits between the name and its dots. It is stripped before the name check,
            // and the bracket check below then keeps brackets out of every untagged name.
            ASSERT_TRUE(board.ends_with(row.tag)) << "line " << row.line << ": " << board;
            board.remove_suffix(row.tag.size());
        }
        ExpectName(board, row.line);
        EXPECT_EQ(board.find_first_of("[]"), std::string_view::npos) << "line " << row.line;
        ExpectName(BeforeDots(text.substr(32, 26), row.line), row.line);

        const std::string_view phone = text.substr(58);
        EXPECT_EQ(phone.front(), '[') << "line " << row.line;
        for (char digit : phone.substr(1, 3)) EXPECT_TRUE(digit >= '0' && digit <= '9');
        EXPECT_EQ(phone.substr(4), "]XXX-XXXX") << "line " << row.line;
    }
}

TEST(EndScreenScript, NameLinesJoinNamesWithTheirSeparators) {
    // Names are separated by 0xF9 bullets or 0xFA dots with spaces on each side; dot23 has three
    // spaces after its dot.
    const std::string bullet2 = "  \xF9  ", dot2 = "  \xFA  ", dot23 = "  \xFA   ";
    const std::string bullet1 = " \xF9 ", dot1 = " \xFA ";
    struct NameLine {
        int line;
        int indent;
        std::string prefix;
        // An empty list means the line holds a single name.
        std::vector<std::string> separators;  // one fewer than the names
        std::string suffix;
    };
    const std::vector<NameLine> nameLines = {
        {28, 35, "", {}, ""},
        {34, 21, "", {bullet2, bullet2}, ""},
        {40, 11, "", {bullet2, bullet2, dot2}, ""},
        {41, 9, "", {bullet2, bullet2, bullet2}, ""},
        {78, 30, "COORDINATOR:  ", {}, ""},
        {80, 16, "", {dot23, dot2, dot2}, ""},
        {81, 22, "", {dot2}, ""},
        {87, 7, "", {bullet1, dot1, bullet1, bullet1, dot1}, ""},
        {89, 28, "", {}, ""},
        {100, 22, "", {dot1, dot1}, ""},
        {103, 19, "-= Loader Coded By ", {" and "}, " =-"},
    };
    const auto lines = ScriptLines();
    for (const NameLine& expected : nameLines) {
        std::string_view rest = lines[expected.line];
        const std::string lead = std::string(expected.indent, ' ') + expected.prefix;
        ASSERT_TRUE(rest.starts_with(lead)) << "line " << expected.line;
        ASSERT_TRUE(rest.ends_with(expected.suffix)) << "line " << expected.line;
        // What remains after the indent, prefix and suffix are removed is the names and their
        // separators.
        rest.remove_prefix(lead.size());
        rest.remove_suffix(expected.suffix.size());
        for (const std::string& separator : expected.separators) {
            // find takes the first match, so the separators must appear in the listed order, and a
            // name containing a separator would be split early.
            const std::size_t at = rest.find(separator);
            ASSERT_NE(at, std::string_view::npos) << "line " << expected.line;
            ExpectName(rest.substr(0, at), expected.line);
            rest.remove_prefix(at + separator.size());
        }
        ExpectName(rest, expected.line);
    }
}

TEST(EndScreenScript, FixedTextsAreVerbatim) {
    struct Fixed {
        int line;
        std::string text;
    };
    const std::vector<Fixed> texts = {
        {93, "      We're always looking for reliable couriers, coders, and vga artists."},
        {94, "      If any of you are interested in applying for any position within our"},
        {95, "      group, apply to any VELOX member board and leave email to a member."},
        {99, std::string(31, ' ') + "Greets Go Out To"},
    };
    const auto lines = ScriptLines();
    // The comparison is exact, leading spaces included.
    for (const Fixed& fixed : texts) EXPECT_EQ(lines[fixed.line], fixed.text);
}

TEST(Cp437Text, MapsEachGlyphToItsCodePageByte) {
    struct Case {
        std::string_view converted;
        unsigned char byte;
    };
    // Each UTF-8 literal must become exactly one byte. The space and the tilde show that printable
    // ASCII passes through unchanged.
    const std::vector<Case> cases = {
        {Cp437<u8"█">.view(), 0xDB}, {Cp437<u8"▀">.view(), 0xDF}, {Cp437<u8"▄">.view(), 0xDC},
        {Cp437<u8"▌">.view(), 0xDD}, {Cp437<u8"▐">.view(), 0xDE}, {Cp437<u8"░">.view(), 0xB0},
        {Cp437<u8"▒">.view(), 0xB1}, {Cp437<u8"▓">.view(), 0xB2}, {Cp437<u8"■">.view(), 0xFE},
        {Cp437<u8"─">.view(), 0xC4}, {Cp437<u8"═">.view(), 0xCD}, {Cp437<u8"≡">.view(), 0xF0},
        {Cp437<u8"∙">.view(), 0xF9}, {Cp437<u8"·">.view(), 0xFA}, {Cp437<u8"Æ">.view(), 0x92},
        {Cp437<u8"►">.view(), 0x10}, {Cp437<u8"◄">.view(), 0x11}, {Cp437<u8" ">.view(), 0x20},
        {Cp437<u8"~">.view(), 0x7E},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.converted.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(c.converted[0]), c.byte);
    }
    // Being constexpr, the concatenation happens at compile time: two spaces, then "a", 0xC4 and
    // "x", then three copies of 0xCD.
    constexpr auto joined = cp437::Spaces<2>() + Cp437<u8"a─x"> + cp437::Repeat<3, u8"═">();
    EXPECT_EQ(joined.view(), "  a\xC4x\xCD\xCD\xCD");
}

}  // namespace
