// Whether the terminal takes UTF-8: from the locale's character set when the locale can be
// set, else from the name the environment gives it (LC_ALL, then LC_CTYPE, then LANG), so
// that a UTF-8 locale named but not installed still gets UTF-8; and the whole program on a
// terminal under such a name.

#include "host/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "end_screen_bytes.h"
#include "host/terminal/terminal.h"
#include "run_velox.h"

namespace {

struct NameCase {
    const char* what;
    const char* lc_all;  // nullptr: unset
    const char* lc_ctype;
    const char* lang;
    bool utf8;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.what;
}

class LocaleName : public testing::TestWithParam<NameCase> {};

TEST_P(LocaleName, SaysUtf8AsTheVariableInForceNamesIt) {
    const NameCase& c = GetParam();
    EXPECT_EQ(host::IsUtf8LocaleName(host::LocaleNameInForce(c.lc_all, c.lc_ctype, c.lang)),
              c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleName,
    testing::Values(
        NameCase{"LANG with UTF-8", nullptr, nullptr, "en_US.UTF-8", true},
        NameCase{"LANG with utf8", nullptr, nullptr, "de_DE.utf8", true},
        NameCase{"LANG with a modifier", nullptr, nullptr, "ca_ES.UTF-8@valencia", true},
        NameCase{"LANG in Latin 1", nullptr, nullptr, "en_US.ISO-8859-1", false},
        NameCase{"LANG with no character set", nullptr, nullptr, "en_US", false},
        NameCase{"LANG C", nullptr, nullptr, "C", false},
        NameCase{"nothing set", nullptr, nullptr, nullptr, false},
        NameCase{"LC_CTYPE over LANG", nullptr, "C", "en_US.UTF-8", false},
        NameCase{"LC_CTYPE UTF-8 over a LANG without", nullptr, "fr_FR.UTF-8", "POSIX", true},
        NameCase{"LC_ALL over both", "C", "en_US.UTF-8", "en_US.UTF-8", false},
        NameCase{"LC_ALL UTF-8 over both", "pt_BR.UTF-8", "C", "C", true},
        NameCase{"an empty LC_ALL is unset", "", nullptr, "en_US.UTF-8", true},
        NameCase{"an empty LC_CTYPE is unset", nullptr, "", "en_US.UTF-8", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return CaseName(info.param.what); });

TEST(CharsetName, TakesTheSpellingsOfUtf8AndNothingElse) {
    for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8", "Utf_8"}) {
        EXPECT_TRUE(host::IsUtf8CharsetName(name)) << name;
    }
    for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "UTF-16", "", "UTF-88"}) {
        EXPECT_FALSE(host::IsUtf8CharsetName(name)) << name;
    }
}

// The program on a terminal (script(1) gives it one) under locale names this machine may not
// have installed: the farewell is Unicode whenever the name says UTF-8, whether or not the
// C library could set it, and code page 437 when it does not.
struct TerminalCase {
    const char* what;
    const char* environment;
    bool utf8;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.what;
}

class FarewellOnATerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(FarewellOnATerminal, IsUnicodeExactlyWhenTheLocaleSaysUtf8) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "needs script(1)";
    const ScratchDir dir;
    const std::string command = "cd '" + dir.path().string() + "' && env -u LC_ALL -u LC_CTYPE " +
                                "-u LANG " + GetParam().environment +
                                " script -qec \"echo n | '" VELOX_BINARY
                                "' --headless --quit-after 2\" /dev/null > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = ReadFile(dir.path() / "out.txt");
    // The farewell's logo is made of block characters (code page 437's DBh, U+2588).
    const bool unicode_blocks = out.find("\xE2\x96\x88") != std::string::npos;
    const bool raw_blocks = out.find('\xDB') != std::string::npos;
    EXPECT_EQ(unicode_blocks, GetParam().utf8);
    EXPECT_EQ(raw_blocks, !GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarewellOnATerminal,
    testing::Values(TerminalCase{"an installed UTF-8 locale", "LANG=C.UTF-8", true},
                    TerminalCase{"a UTF-8 locale not installed", "LANG=xx_YY.UTF-8", true},
                    TerminalCase{"LC_ALL naming one not installed", "LC_ALL=xx_YY.utf8 LANG=C",
                                 true},
                    TerminalCase{"the C locale", "LANG=C", false},
                    TerminalCase{"a Latin 1 locale not installed", "LANG=xx_YY.ISO-8859-1", false}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return CaseName(info.param.what); });

// Redirected, the bytes are the program's own whatever the locale says.
TEST(FarewellRedirected, IsTheProgramsBytesUnderAUtf8LocaleNotInstalled) {
    const ScratchDir dir;
    const std::string command = "cd '" + dir.path().string() +
                                "' && echo n | env -u LC_ALL LANG=xx_YY.UTF-8 '" VELOX_BINARY
                                "' --headless --quit-after 2 > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadFile(dir.path() / "out.txt") == kPrompt + EndScreenBytes());
}

}  // namespace
