// The program's colours on a terminal, written whole as ANSI.SYS held them: black behind
// everything unless the program chose another background.

#include "host/terminal/monitor_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ColoursCase {
    const char* name;
    std::vector<std::string> writes;  // as the program writes them, one call each
    std::string shown;                // all that goes to the terminal
    friend void PrintTo(const ColoursCase& c, std::ostream* os) { *os << c.name; }
};

class MonitorColoursCase : public testing::TestWithParam<ColoursCase> {};

TEST_P(MonitorColoursCase, WritesEveryColourChangeWhole) {
    host::MonitorColours colours;
    std::string shown;
    for (const std::string& write : GetParam().writes) shown += colours.Apply(write);
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    MonitorColours, MonitorColoursCase,
    testing::Values(
        ColoursCase{"PlainTextPasses", {"Sound Blaster (Y/N)\r\n"}, "Sound Blaster (Y/N)\r\n"},
        ColoursCase{"ForegroundKeepsBlackBehind", {"\x1b[33;1mX"}, "\x1b[0;33;40;1mX"},
        // The end screen's last change: 2 is no ANSI.SYS number, 0 is grey on black.
        ColoursCase{
            "ResetIsGreyOnBlack", {"\x1b[34;1m\x1b[2;0m "}, "\x1b[0;34;40;1m\x1b[0;37;40m "},
        ColoursCase{"EmptyIsReset", {"\x1b[31;44m\x1b[m"}, "\x1b[0;31;44m\x1b[0;37;40m"},
        ColoursCase{"ChangesAddUp",
                    {"\x1b[1m\x1b[45m\x1b[5;7;8m"},
                    "\x1b[0;37;40;1m\x1b[0;37;45;1m\x1b[0;37;45;1;5;7;8m"},
        ColoursCase{"UnknownNumbersChangeNothing",
                    {"\x1b[32m\x1b[4;22;39;49;90m"},
                    "\x1b[0;32;40m\x1b[0;32;40m"},
        ColoursCase{"SplitAcrossWrites", {"a\x1b", "[3", "3m", "b"}, "a\x1b[0;33;40mb"},
        ColoursCase{"OtherSequencesPass",
                    {"\x1b[2J\x1b[10;5H\x1b[K\x1b[?25h\x1b[=7l"},
                    "\x1b[2J\x1b[10;5H\x1b[K\x1b[?25h\x1b[=7l"},
        ColoursCase{"LoneEscapePasses", {"\x1bx\x1b\x1b[31m"}, "\x1bx\x1b\x1b[0;31;40m"}),
    [](const testing::TestParamInfo<ColoursCase>& info) { return std::string(info.param.name); });

TEST(MonitorColours, ClearsInBlackAndKeepsTheProgramsColour) {
    host::MonitorColours colours;
    colours.Apply("\x1b[33;1m");
    EXPECT_EQ(colours.ClearScreen(), "\x1b[0;40m\x1b[H\x1b[2J\x1b[0;33;40;1m");
}

}  // namespace
