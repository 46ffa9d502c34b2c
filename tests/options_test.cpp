// The command line: what each one means, and how each wrong one is refused.

#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using host::Options;
using host::ParseOptions;
using host::ParseResult;

// The exit code ParseOptions gives for a refused command line. The stop test checks only these
// refusals for an error flag, a "velox: " prefix and a single line; help and version stop with 0
// instead.
constexpr int kUsageError = 2;

// The options as one line, so that a wrong field shows in the failure next to the right one.
std::string Describe(const Options& o) {
    // Every field goes into one string so that two Options compare without an operator==. Bools
    // print as 0 or 1 and enums as their numbers, and an empty quit_after_pass prints "none". A
    // field left out here is not compared by any run case, so a new option needs a line here.
    std::ostringstream text;
    text << "headless=" << o.headless
         << " quit-after=" << (o.quit_after_pass ? std::to_string(*o.quit_after_pass) : "none")
         << " capture='" << o.capture_dir << "' audio-out='" << o.audio_out << "' scale=" << o.scale
         << " fullscreen=" << o.fullscreen << " console=" << int(o.console) << " video-out='"
         << o.video_out << "' video-size=" << o.video_width << "x" << o.video_height
         << " video-fps=" << o.video_frame_rate.numerator << "/" << o.video_frame_rate.denominator
         << " monitor=" << int(o.monitor) << " present=" << int(o.present);
    return text.str();
}

// Starts from default Options and lets the case change only the fields it is about. The pointer
// type means only captureless lambdas fit. The table's lambdas chain several assignments with the
// comma operator so that each stays one expression.
Options Make(void (*set)(Options&)) {
    Options options;
    set(options);
    return options;
}

// One command line that must parse, with the Options it must give. name becomes the test's name
// through the lambda at the end of the instantiation, so it must be unique and made only of
// letters and digits. PrintTo makes gtest show that name instead of the struct's bytes.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    Options expected;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRuns : public testing::TestWithParam<RunCase> {};

// A successful parse is told by three things together: options present, exit code 0 and no
// message.
TEST_P(CommandLineRuns, GivesTheseOptions) {
    const ParseResult result = ParseOptions(GetParam().arguments);
    // ASSERT rather than EXPECT, so that *result.options below is never read when the parse gave
    // none.
    ASSERT_TRUE(result.options) << result.message;
    EXPECT_EQ(Describe(*result.options), Describe(GetParam().expected));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.message, "");
}

// The empty command line must give plain default Options. The other cases pin the ends of each
// range (scale 1 and 16, the largest quit-after, the smallest and largest video size and rate).
// They also show that a word after an option is taken as its value even when it starts with
// dashes. Two cases give an explicit default ("auto", "latest") and expect Options{}, so naming a
// default is no different from leaving it out.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRuns,
    testing::Values(
        RunCase{"Nothing", {}, Options{}},
        RunCase{"Headless", {"--headless", "--quit-after", "500"}, Make([](Options& o) {
                    // quit_after_pass is optional; assigning 500 fills it, and Describe prints the
                    // number instead of "none".
                    o.headless = true, o.quit_after_pass = 500;
                })},
        RunCase{"ValuesAfterEquals",
                {"--quit-after=7", "--capture=cap", "--audio-out=music.wav"},
                Make([](Options& o) {
                    o.quit_after_pass = 7, o.capture_dir = "cap", o.audio_out = "music.wav";
                })},
        RunCase{"ValuesThatLookLikeOptions",
                {"--capture", "-frames", "--audio-out", "--x.wav"},
                Make([](Options& o) { o.capture_dir = "-frames", o.audio_out = "--x.wav"; })},
        RunCase{"SmallestScale", {"--scale", "1"}, Make([](Options& o) { o.scale = 1; })},
        RunCase{"LargestScale", {"--scale", "16"}, Make([](Options& o) { o.scale = 16; })},
        RunCase{"ScaleWithALeadingZeroIsDecimal", {"--scale", "010"}, Make([](Options& o) {
                    // "010" parses as decimal 10, not octal 8, so a leading zero changes nothing.
                    o.scale = 10;
                })},
        RunCase{"LastPassThatCanBeNamed", {"--quit-after", "1000000000"}, Make([](Options& o) {
                    // The largest count accepted; 1000000001 and anything beyond an int are
                    // refused in the stop table below.
                    o.quit_after_pass = 1'000'000'000;
                })},
        RunCase{"Fullscreen", {"--fullscreen"}, Make([](Options& o) { o.fullscreen = true; })},
        RunCase{"ConsoleWindow", {"--console", "window"}, Make([](Options& o) {
                    o.console = host::ConsoleChoice::Window;
                })},
        RunCase{"ConsoleTerminal", {"--console=terminal"}, Make([](Options& o) {
                    o.console = host::ConsoleChoice::Terminal;
                })},
        RunCase{"MonitorCrt", {"--monitor", "crt"}, Make([](Options& o) {
                    o.monitor = host::MonitorChoice::Crt;
                })},
        RunCase{"MonitorSharp", {"--monitor=sharp"}, Make([](Options& o) {
                    o.monitor = host::MonitorChoice::Sharp;
                })},
        RunCase{"MonitorAutoIsTheDefault", {"--monitor", "auto"}, Options{}},
        RunCase{"PresentBlend", {"--present", "blend"}, Make([](Options& o) {
                    o.present = host::PresentChoice::Blend;
                })},
        RunCase{"PresentLatestIsTheDefault", {"--present=latest"}, Options{}},
        RunCase{"PresentBlendFullscreenThroughTheCrtModel",
                {"--fullscreen", "--present", "blend", "--monitor", "crt"},
                Make([](Options& o) {
                    // Fullscreen, blend and the CRT model combine freely in a window, while
                    // --present with --headless is refused below.
                    o.fullscreen = true, o.present = host::PresentChoice::Blend,
                    o.monitor = host::MonitorChoice::Crt;
                })},
        RunCase{"VideoThroughTheCrtModel",
                {"--headless", "--video-out", "a.mp4", "--monitor", "crt"},
                Make([](Options& o) {
                    // A video file is written only with --headless, and it may still pass through
                    // the CRT model.
                    o.headless = true, o.video_out = "a.mp4", o.monitor = host::MonitorChoice::Crt;
                })},
        RunCase{"AFlagTwiceSaysItTwice", {"--headless", "--headless"}, Make([](Options& o) {
                    // A flag without a value may repeat harmlessly, whereas an option with a value
                    // given twice is refused (ScaleTwice, CaptureTwice).
                    o.headless = true;
                })},
        RunCase{"VideoAtItsDefaultSize",
                {"--headless", "--video-out", "intro.mp4"},
                Make([](Options& o) { o.headless = true, o.video_out = "intro.mp4"; })},
        RunCase{"VideoInMatroskaWithAnUpperCaseExtension",
                {"--headless", "--video-out=Intro.MKV"},
                Make([](Options& o) { o.headless = true, o.video_out = "Intro.MKV"; })},
        RunCase{"VideoAtTheSmallestSize",
                {"--headless", "--video-out", "a.mp4", "--video-size", "320x240"},
                Make([](Options& o) {
                    // 320x240 is the lower bound of the 4:3, even-sided sizes; 160x120 is refused
                    // below as outside the range.
                    o.headless = true, o.video_out = "a.mp4", o.video_width = 320,
                    o.video_height = 240;
                })},
        RunCase{"VideoAtTheLargestSize",
                {"--headless", "--video-out", "a.mp4", "--video-size=4096x3072"},
                Make([](Options& o) {
                    o.headless = true, o.video_out = "a.mp4", o.video_width = 4096,
                    o.video_height = 3072;
                })},
        RunCase{"VideoAtSixtyFramesASecond",
                {"--headless", "--video-out", "a.mp4", "--video-fps", "60"},
                Make([](Options& o) {
                    // The rate is kept as a fraction; a whole R on the command line gives {R, 1},
                    // so 60 becomes 60/1.
                    o.headless = true, o.video_out = "a.mp4", o.video_frame_rate = {60, 1};
                })},
        RunCase{"VideoAtTheLowestRate",
                {"--headless", "--video-out", "a.mp4", "--video-fps=1"},
                Make([](Options& o) {
                    o.headless = true, o.video_out = "a.mp4", o.video_frame_rate = {1, 1};
                })},
        RunCase{"VideoAtTheHighestRate",
                {"--headless", "--video-out", "a.mp4", "--video-fps", "240"},
                Make([](Options& o) {
                    o.headless = true, o.video_out = "a.mp4", o.video_frame_rate = {240, 1};
                })}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A command line that ends parsing without Options: help and version with exit 0, everything else
// with a usage error. says need only be found somewhere in the message, not match it whole.
struct StopCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string says;  // in the message
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineStops : public testing::TestWithParam<StopCase> {};

TEST_P(CommandLineStops, WithThisExitCodeAndMessage) {
    const StopCase& expected = GetParam();
    const ParseResult result = ParseOptions(expected.arguments);
    // Any case that stops must give no Options, even when it exits with 0.
    ASSERT_FALSE(result.options);
    EXPECT_EQ(result.exit_code, expected.exit_code);
    EXPECT_NE(result.message.find(expected.says), std::string::npos) << result.message;
    // Checked before back(), because back() on an empty string is undefined.
    ASSERT_FALSE(result.message.empty());
    EXPECT_EQ(result.message.back(), '\n');
    // Refusals go to standard error as one line naming the program. Help and version are asked
    // for, so they go to standard output and may span many lines.
    if (expected.exit_code == kUsageError) {
        EXPECT_TRUE(result.message_is_error);
        EXPECT_EQ(result.message.rfind("velox: ", 0), 0u) << result.message;
        EXPECT_EQ(std::count(result.message.begin(), result.message.end(), '\n'), 1)
            << result.message;
    } else {
        EXPECT_FALSE(result.message_is_error);  // asked for: to standard output
    }
}

// Help and version stand only alone: any other word, option or stray argument turns them into a
// usage error. "--" is not an end-of-options mark but a stray argument. An empty value after "="
// does not borrow the next word. Numbers take only plain digits: no sign, space, hex or fraction,
// and nothing past an int. --headless excludes --scale, --console, --present and --fullscreen, and
// --fullscreen also excludes --scale. Enum words must match in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineStops,
    testing::Values(
        StopCase{"Help", {"--help"}, 0, host::HelpText()},
        StopCase{"ShortHelp", {"-h"}, 0, host::HelpText()},
        StopCase{"Version", {"--version"}, 0, host::VersionText()},
        StopCase{"StrayArgument", {"extra"}, kUsageError, "unexpected argument 'extra'"},
        StopCase{"StrayArgumentAfterValidOptions",
                 {"--headless", "--quit-after", "5", "6"},
                 kUsageError,
                 "unexpected argument '6'"},
        StopCase{"HelpWithAStrayArgument",
                 {"--help", "extra"},
                 kUsageError,
                 "unexpected argument 'extra'"},
        StopCase{"VersionWithAStrayArgument",
                 {"--version", "extra"},
                 kUsageError,
                 "unexpected argument 'extra'"},
        StopCase{"ArgumentsAfterDoubleDash",
                 {"--", "--headless"},
                 kUsageError,
                 "unexpected argument '--'"},
        StopCase{"UnknownOption", {"--frobnicate"}, kUsageError, "unknown option '--frobnicate'"},
        StopCase{"UnknownOptionWithValue",
                 {"--frobnicate=3"},
                 kUsageError,
                 "unknown option '--frobnicate=3'"},
        StopCase{"UnknownShortOption", {"-x"}, kUsageError, "unknown option '-x'"},
        StopCase{"ScaleMissing", {"--headless", "--scale"}, kUsageError, "--scale needs N"},
        StopCase{"ScaleEmptyAfterEquals", {"--scale=", "3"}, kUsageError, "--scale needs N"},
        StopCase{"CaptureEmptyAfterEqualsTakesNotTheNextWord",
                 {"--capture=", "--headless"},
                 kUsageError,
                 "--capture needs DIR"},
        StopCase{"CaptureEmpty", {"--capture", ""}, kUsageError, "--capture"},
        StopCase{"AudioOutEmpty", {"--audio-out", ""}, kUsageError, "--audio-out"},
        StopCase{"ScaleZero", {"--scale", "0"}, kUsageError, "from 1 to 16, not '0'"},
        StopCase{"ScaleSeventeen", {"--scale", "17"}, kUsageError, "from 1 to 16, not '17'"},
        StopCase{"ScaleNegative", {"--scale", "-1"}, kUsageError, "not '-1'"},
        StopCase{"ScaleWithAPlus", {"--scale", "+3"}, kUsageError, "not '+3'"},
        StopCase{"ScaleWithASpace", {"--scale", " 3"}, kUsageError, "not ' 3'"},
        StopCase{"ScaleInHex", {"--scale", "0x3"}, kUsageError, "not '0x3'"},
        StopCase{"ScaleFraction", {"--scale", "3.0"}, kUsageError, "not '3.0'"},
        StopCase{"ScaleWord", {"--scale", "big"}, kUsageError, "not 'big'"},
        StopCase{"QuitAfterZero", {"--quit-after", "0"}, kUsageError, "--quit-after"},
        StopCase{"QuitAfterBeyondItsLimit",
                 {"--quit-after", "1000000001"},
                 kUsageError,
                 "not '1000000001'"},
        StopCase{"QuitAfterBeyondAnInt",
                 {"--quit-after", "99999999999"},
                 kUsageError,
                 "not '99999999999'"},
        StopCase{"FlagWithAValue", {"--headless=1"}, kUsageError, "--headless takes no value"},
        StopCase{
            "FlagWithFalse", {"--fullscreen=false"}, kUsageError, "--fullscreen takes no value"},
        StopCase{"ScaleTwice",
                 {"--scale", "2", "--scale=3"},
                 kUsageError,
                 "--scale is given more than once"},
        StopCase{"CaptureTwice",
                 {"--capture", "a", "--capture", "a"},
                 kUsageError,
                 "--capture is given more than once"},
        StopCase{"HeadlessWithScale", {"--headless", "--scale", "2"}, kUsageError, "--scale"},
        StopCase{
            "HeadlessWithConsole", {"--headless", "--console", "window"}, kUsageError, "--console"},
        StopCase{"MonitorOfAnotherKind",
                 {"--monitor", "tv"},
                 kUsageError,
                 "sharp, crt or auto, not 'tv'"},
        StopCase{"MonitorInCapitals", {"--monitor", "CRT"}, kUsageError, "not 'CRT'"},
        StopCase{"MonitorTwice",
                 {"--monitor", "crt", "--monitor", "sharp"},
                 kUsageError,
                 "--monitor is given more than once"},
        StopCase{
            "ConsoleElsewhere", {"--console", "tv"}, kUsageError, "window or terminal, not 'tv'"},
        StopCase{"PresentOfAnotherKind",
                 {"--present", "interpolate"},
                 kUsageError,
                 "--present: it is latest or blend, not 'interpolate'"},
        StopCase{"PresentInCapitals", {"--present", "Blend"}, kUsageError, "not 'Blend'"},
        StopCase{"PresentEmpty", {"--present="}, kUsageError, "--present needs latest|blend"},
        StopCase{"PresentTwice",
                 {"--present", "blend", "--present", "latest"},
                 kUsageError,
                 "--present is given more than once"},
        StopCase{
            "HeadlessWithPresent", {"--headless", "--present", "blend"}, kUsageError, "--present"},
        StopCase{"VideoWithPresent",
                 {"--headless", "--video-out", "a.mp4", "--present", "latest"},
                 kUsageError,
                 "--headless excludes --present"},
        StopCase{
            "HeadlessWithFullscreen", {"--fullscreen", "--headless"}, kUsageError, "--fullscreen"},
        StopCase{
            "ScaleWithFullscreen", {"--scale", "2", "--fullscreen"}, kUsageError, "--fullscreen"},
        StopCase{"VideoWithoutHeadless",
                 {"--video-out", "a.mp4"},
                 kUsageError,
                 "--video-out requires --headless"},
        StopCase{"VideoOfAnUnknownKind",
                 {"--headless", "--video-out", "a.avi"},
                 kUsageError,
                 "'a.avi' is no kind of video file velox writes"},
        StopCase{"VideoNamedWithoutAnExtension",
                 {"--headless", "--video-out", "mp4"},
                 kUsageError,
                 "name it FILE.mp4 or FILE.mkv"},
        StopCase{"VideoEmpty", {"--headless", "--video-out", ""}, kUsageError, "--video-out"},
        StopCase{"VideoFpsWithoutVideo",
                 {"--headless", "--video-fps", "60"},
                 kUsageError,
                 "--video-fps requires --video-out"},
        StopCase{"VideoFpsZero",
                 {"--headless", "--video-out", "a.mp4", "--video-fps", "0"},
                 kUsageError,
                 "R is a whole number from 1 to 240, not '0'"},
        StopCase{"VideoFpsTooHigh",
                 {"--headless", "--video-out", "a.mp4", "--video-fps", "241"},
                 kUsageError,
                 "R is a whole number from 1 to 240, not '241'"},
        StopCase{"VideoFpsNotWhole",
                 {"--headless", "--video-out", "a.mp4", "--video-fps", "59.94"},
                 kUsageError,
                 "not '59.94'"},
        StopCase{"VideoSizeWithoutVideo",
                 {"--headless", "--video-size", "640x480"},
                 kUsageError,
                 "--video-size requires --video-out"},
        StopCase{"VideoSizeNotFourByThree",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "1920x1080"},
                 kUsageError,
                 "1920x1080 is not 4:3"},
        StopCase{"VideoSizeWithAnOddSide",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "1604x1203"},
                 kUsageError,
                 "1604x1203 has an odd side"},
        StopCase{"VideoSizeTooSmall",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "160x120"},
                 kUsageError,
                 "160x120 is outside 320x240..4096x3072"},
        StopCase{"VideoSizeTooLarge",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "8192x6144"},
                 kUsageError,
                 "8192x6144 is outside"},
        StopCase{"VideoSizeNotANumber",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "big"},
                 kUsageError,
                 "not 'big'"},
        StopCase{"VideoSizeWithASign",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "+640x480"},
                 kUsageError,
                 "not '+640x480'"},
        StopCase{"VideoSizeBeyondAnInt",
                 {"--headless", "--video-out", "a.mp4", "--video-size", "99999999999x3"},
                 kUsageError,
                 "not '99999999999x3'"},
        StopCase{"HelpWithVersion", {"--version", "--help"}, kUsageError, "--version"},
        StopCase{"HelpWithAnOption", {"-h", "--headless"}, kUsageError, "--headless"},
        StopCase{"VersionWithAnOption",
                 {"--quit-after", "5", "--version"},
                 kUsageError,
                 "--quit-after"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Splits on '\n' with getline, so a trailing newline adds no empty last line and empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line of the help that starts with `head`, and the lines that continue it.
std::string HelpFor(const std::string& head) {
    // Finds the first line that starts with two spaces and then head, and appends each following
    // line that starts with three spaces, without a separator. It stops at the first line that is
    // neither. For example, "  --scale N  size" followed by "     N from 1 to 16" yields both
    // joined. The result is empty when no line starts that way, and head matches as a prefix only.
    std::string found;
    for (const std::string& line : Lines(host::HelpText())) {
        if (line.rfind("  " + head, 0) == 0) {
            found = line;
        } else if (!found.empty() && line.rfind("   ", 0) == 0) {
            found += line;
        } else if (!found.empty()) {
            break;
        }
    }
    return found;
}

// size() counts bytes, so a line with non-ASCII text must be shorter on screen to pass.
TEST(Help, FitsEightyColumns) {
    for (const std::string& line : Lines(host::HelpText())) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(Help, ShowsEveryOptionOfTheTableWithItsArgument) {
    const std::vector<host::OptionHelp> helps = host::OptionHelps();
    // The lower bound keeps the loop from passing with nothing to check if the table came back
    // empty or short.
    ASSERT_GE(helps.size(), 8u);
    for (const auto& option : helps) {
        // The help shows an option as its name, then a space and its argument if it has one:
        // "--scale" with "N" is looked for as "--scale N".
        const std::string head =
            option.name + (option.argument.empty() ? "" : " " + option.argument);
        EXPECT_NE(HelpFor(head), "") << head;
        EXPECT_FALSE(option.text.empty()) << head;
    }
}

// Every entry of the key table must have its own help line. Two entries are also checked for what
// their text says, not just for being present.
TEST(Help, ListsTheKeys) {
    for (const auto& key : host::KeyHelps()) {
        EXPECT_NE(HelpFor(key.keys), "") << key.keys;
    }
    EXPECT_NE(HelpFor("Alt+Enter, F11").find("fullscreen"), std::string::npos);
    EXPECT_NE(HelpFor("Y").find("German"), std::string::npos);
}

// The ranges must appear in the help text itself, with --quit-after checked only up to "N from 1
// to". The short and long help spellings must share one line.
TEST(Help, ShowsTheLimitsOfEachNumber) {
    EXPECT_NE(HelpFor("--scale N").find("N from 1 to 16"), std::string::npos);
    EXPECT_NE(HelpFor("--quit-after N").find("N from 1 to"), std::string::npos);
    EXPECT_NE(HelpFor("-h, --help"), "");
}

}  // namespace
