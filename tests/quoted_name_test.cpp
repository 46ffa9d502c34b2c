// Names in messages: printed as they are when nothing in them needs quoting, else quoted as
// a shell reads them back, with control characters, bytes that are not UTF-8 and characters
// that reorder text written as $'...' escapes: a message stays one line of plain text.

#include "host/process/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

// One quoting case: the name as bytes, the quoting mode, and the exact text QuotedName must
// produce.
struct QuoteCase {
    const char* what;
    std::string name;
    host::Quoting quoting;
    std::string shown;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.what;
}

// What no quoted name may hold: a control character (C0, DEL, or C1 as UTF-8).
bool HoldsAControl(const std::string& text) {
    // Checks bytes one by one. A byte below 0x20, or 0x7F, is a control. 0xC2 followed by 0x80 to
    // 0x9F is the UTF-8 form of a C1 control. Other multibyte characters pass.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

class QuotedName : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedName, IsOneLineOfTextAShellReadsBackAsTheName) {
    const QuoteCase& c = GetParam();
    const std::string shown = host::QuotedName(c.name, c.quoting);
    EXPECT_EQ(shown, c.shown);
    // Besides matching, the output may carry no control byte, whatever the input held.
    EXPECT_FALSE(HoldsAControl(shown)) << shown;
}

using host::Quoting;

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedName,
    testing::Values(
        QuoteCase{"a plain name", "music.wav", Quoting::AsNeeded, "music.wav"},
        QuoteCase{"a path with colons", "out/2026-12-13T12:00:00+00:00.mp4", Quoting::AsNeeded,
                  "out/2026-12-13T12:00:00+00:00.mp4"},
        QuoteCase{"a UTF-8 name", "\xCE\xA9\xCF\x84\xC3\x9F\xCE\xB1.wav", Quoting::AsNeeded,
                  "\xCE\xA9\xCF\x84\xC3\x9F\xCE\xB1.wav"},
        QuoteCase{"a space", "my music.wav", Quoting::AsNeeded, "'my music.wav'"},
        QuoteCase{"shell characters", "a$(b)*;c", Quoting::AsNeeded, "'a$(b)*;c'"},
        QuoteCase{"a single quote", "it's.wav", Quoting::AsNeeded, "'it'\\''s.wav'"},
        QuoteCase{"the empty name", "", Quoting::AsNeeded, "''"},
        QuoteCase{"a newline", "/nonexist\ndir/a.wav", Quoting::AsNeeded,
                  "$'/nonexist\\ndir/a.wav'"},
        QuoteCase{"a terminal's title sequence", "/nonexist/\x1B]0;pwned\a.wav", Quoting::AsNeeded,
                  "$'/nonexist/\\E]0;pwned\\a.wav'"},
        QuoteCase{"a carriage return and a tab", "a\rb\tc", Quoting::AsNeeded, "$'a\\rb\\tc'"},
        QuoteCase{"DEL and another control",
                  std::string("a\x7F"
                              "b\x01",
                              4),
                  Quoting::AsNeeded, "$'a\\x7Fb\\x01'"},
        QuoteCase{"a byte that is not UTF-8", "\xFF.wav", Quoting::AsNeeded, "$'\\xFF.wav'"},
        QuoteCase{"a truncated UTF-8 character", "a\xCE", Quoting::AsNeeded, "$'a\\xCE'"},
        QuoteCase{"an overlong slash", "\xC0\xAF", Quoting::AsNeeded, "$'\\xC0\\xAF'"},
        QuoteCase{"a C1 control (CSI)",
                  "a\xC2\x9B"
                  "2J",
                  Quoting::AsNeeded, "$'a\\u009B2J'"},
        QuoteCase{"a right-to-left override",
                  "a\xE2\x80\xAE"
                  "vaw.exe",
                  Quoting::AsNeeded, "$'a\\u202Evaw.exe'"},
        QuoteCase{"a quote beside a control", "'\n\\", Quoting::AsNeeded, "$'\\'\\n\\\\'"},
        QuoteCase{"a word quoted always", "17", Quoting::Always, "'17'"},
        QuoteCase{"a word with a control quoted always", "\x1B[31m", Quoting::Always,
                  "$'\\E[31m'"}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return CaseName(info.param.what); });

// Runs all 256 one-byte names through the default quoting. Every output must be plain ASCII, so
// bytes 0x80 and up, never valid UTF-8 on their own, must come out as escapes.
TEST(QuotedNameBytes, NoSingleByteNameLeavesAControlOrABrokenCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string shown = host::QuotedName(std::string(1, char(byte)));
        EXPECT_FALSE(HoldsAControl(shown)) << byte;
        for (const char c : shown) {
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "byte " << byte << ": " << shown;
        }
    }
}

}  // namespace
