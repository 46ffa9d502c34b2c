/*
 * Turns the command line into an Options value, or into a message to print and an exit code.
 * DeclareOptions binds each option of a CLI11 App to an Options field, with validators that reject
 * bad values in velox's own words, and with exclusions between options. ParseOptions builds that
 * App and checks the raw words for misuse CLI11 would misread. It then parses, rejects repeated
 * options and stray words, and only then honours --help and --version. OptionHelps builds the same
 * App again to read each option's names, argument and description, which HelpText wraps into
 * columns.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>

#include "host/process/quoted_name.h"

namespace host {

namespace {

// The exit code for every usage error; --help and --version exit with 0.
constexpr int kUsageError = 2;
constexpr int kMaxScale = 16;
constexpr int kMaxQuitAfterPass = 1'000'000'000;
// Each description is wrapped to the 56 columns left after kHelpTextColumn.
constexpr std::size_t kHelpWidth = 80;       // the help fits a standard terminal
constexpr std::size_t kHelpTextColumn = 24;  // where each option's description starts

// A whole number from `low` to `high`, written in decimal: CLI11 alone would also read 0x10,
// and 010 as eight. The option's help shows the limits.
CLI::Option* Limited(CLI::Option* option, const std::string& argument, int low, int high) {
    const std::string limits =
        argument + " from " + std::to_string(low) + " to " + std::to_string(high);
    // The validator is a transform, so it may rewrite the value as well as reject it.
    const CLI::Validator decimal(
        [argument, low, high](std::string& value) {
            int number = 0;
            const char* end = value.data() + value.size();
            // from_chars takes no leading '+', spaces or base prefix. For "0x10" it stops after
            // the 0, so rest is not end and the value is refused; "-3" parses and is then refused
            // by the range.
            const auto [rest, error] = std::from_chars(value.data(), end, number);
            if (error != std::errc() || rest != end || number < low || number > high) {
                return argument + " is a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not " + QuotedName(value, Quoting::Always);
            }
            // For example "007" becomes "7", so CLI11's own conversion cannot read a leading zero
            // as octal.
            value = std::to_string(number);  // what CLI11 then reads as the number meant
            return std::string();
        },
        "");
    return option->type_name(argument)
        ->description(option->get_description() + " (" + limits + ")")
        ->transform(decimal);
}

bool TakesValue(const CLI::Option& option) {
    // A flag expects no value (maximum 0); every option declared with a value expects at least
    // one.
    return option.get_expected_max() > 0;
}

// A file or directory name: an empty one names nothing.
CLI::Validator NotEmpty() {
    return CLI::Validator(
        [](const std::string& value) { return value.empty() ? std::string("an empty name") : ""; },
        "");
}

// A file name that says which kind of video to write.
CLI::Validator VideoFileName() {
    return CLI::Validator(
        [](const std::string& path) {
            // An empty path is refused before VideoContainerFor sees it.
            if (path.empty()) return std::string("an empty name");
            if (VideoContainerFor(path)) return std::string();
            return QuotedName(path, Quoting::Always) +
                   " is no kind of video file velox writes; name it FILE.mp4 or " + "FILE.mkv";
        },
        "");
}

// "WxH", both in decimal, as (W, H); nothing for anything else.
std::optional<std::pair<int, int>> ReadSize(const std::string& text) {
    const auto read = [](std::string_view digits, int& number) {
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The leading digit check refuses a sign, which from_chars would accept for "-4".
        return !digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0])) &&
               error == std::errc() && rest == digits.data() + digits.size();
    };
    // The first 'x' splits the text, so "1600x1200x3" leaves "1200x3" for the height, whose rest
    // is not the end, and nothing is returned.
    const auto x = text.find('x');
    int width = 0, height = 0;
    if (x == std::string::npos || !read(std::string_view(text).substr(0, x), width) ||
        !read(std::string_view(text).substr(x + 1), height)) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

// A size the video can have: 4:3, both sides even, within the limits.
CLI::Validator VideoSize() {
    return CLI::Validator(
        [](const std::string& text) {
            const auto size = ReadSize(text);
            if (!size) {
                return "WxH is a width and a height in decimal, as 1600x1200, not " +
                       QuotedName(text, Quoting::Always);
            }
            const auto [width, height] = *size;
            // The products are taken in 64 bits so that sides near the int limit cannot overflow.
            // For 1600x1200: 4800 == 4800, so it passes.
            if (std::int64_t(width) * 3 != std::int64_t(height) * 4) {
                return QuotedName(text) +
                       " is not 4:3 (the monitor's shape), as 1600x1200, 1024x768, 640x480";
            }
            if (width % 2 != 0 || height % 2 != 0) {
                return QuotedName(text) +
                       " has an odd side; 4:2:0 video needs both even (the width a "
                       "multiple of 8)";
            }
            // Only the width is checked against the limits; after the 4:3 test the height follows
            // from it, as the message's heights show.
            if (width < kMinVideoWidth || width > kMaxVideoWidth) {
                return QuotedName(text) + " is outside " + std::to_string(kMinVideoWidth) + "x" +
                       std::to_string(kMinVideoWidth * 3 / 4) + ".." +
                       std::to_string(kMaxVideoWidth) + "x" +
                       std::to_string(kMaxVideoWidth * 3 / 4);
            }
            return std::string();
        },
        "");
}

// Every option velox takes: its names, its argument, what --help and the manual page say of
// it, its limits and where its value goes. An option takes a statement here and a field in
// Options. Options that make no sense together exclude each other.
void DeclareOptions(CLI::App& app, Options& o) {
    // The options that the exclusions and needs below refer to are kept as pointers.
    CLI::Option* headless = app.add_flag(
        "--headless", o.headless,
        "no window and no sound device; time runs on a virtual clock, so waits cost nothing");
    Limited(app.add_option_function<int>(
                "--quit-after", [&o](int pass) { o.quit_after_pass = pass; },
                "a key press and its release arrive during pass N of the frame loop"),
            "N", 1, kMaxQuitAfterPass);
    app.add_option("--capture", o.capture_dir,
                   "write the screens into DIR as PNG files: frame-NNNNNN.png at the end of pass "
                   "N (000000: as the frame loop starts), fade-01.png..fade-64.png after each "
                   "fade pass, and the text screens text-prompt.png, text-01.png..text-04.png "
                   "(as each pause of the farewell begins) and text-last.png")
        ->type_name("DIR")
        ->check(NotEmpty());
    app.add_option("--audio-out", o.audio_out, "also write the music, as mixed, to a WAV file")
        ->type_name("FILE")
        ->check(NotEmpty());
    CLI::Option* scale = Limited(
        app.add_option("--scale", o.scale,
                       "window size: 320 x 240 times N, the 4:3 shape in sharp pixels, brought "
                       "down to the largest that fits the screen"),
        "N", 1, kMaxScale);
    CLI::Option* fullscreen = app.add_flag("--fullscreen", o.fullscreen,
                                           "fill the screen (the picture keeps its 4:3 shape)");
    CLI::Option* console =
        app.add_option_function<std::string>(
               "--console",
               [&o](const std::string& where) {
                   // Anything but "window" means Terminal; the check below lets only the two words
                   // through.
                   o.console = where == "window" ? ConsoleChoice::Window : ConsoleChoice::Terminal;
               },
               "where the prompt and the farewell show: in the window, which is then the "
               "whole DOS screen, or in the terminal; without it, the terminal when one is "
               "attached, else the window")
            ->type_name("window|terminal")
            ->check(CLI::Validator(
                [](const std::string& where) {
                    return where == "window" || where == "terminal"
                               ? std::string()
                               : "it is window or terminal, not " +
                                     QuotedName(where, Quoting::Always);
                },
                ""));
    CLI::Option* video_out =
        app.add_option("--video-out", o.video_out,
                       "with --headless: write the whole run as the monitor showed it, with the "
                       "music, as a video file: FILE.mp4 (H.264 4:2:0 and AAC, plays "
                       "everywhere) or FILE.mkv (H.264 4:4:4 and FLAC, every pixel's colour and "
                       "every sample kept)")
            ->type_name("FILE")
            ->check(VideoFileName());
    CLI::Option* video_size =
        app.add_option_function<std::string>(
               "--video-size",
               [&o](const std::string& text) {
                   // VideoSize has already accepted this text, so ReadSize yields a size here.
                   const auto size = ReadSize(text);  // checked already
                   o.video_width = size->first;
                   o.video_height = size->second;
               },
               "the video's size: 4:3, both sides even, from 320x240 to 4096x3072; without "
               "it 1600x1200, the graphics screen's pixels at exactly 5 x 6")
            ->type_name("WxH")
            ->check(VideoSize());
    CLI::Option* video_fps = Limited(
        app.add_option_function<int>(
            "--video-fps",
            [&o](int fps) {
                o.video_frame_rate = {fps, 1};
            },
            "the video's frames a second; without it the monitor's own 70.086, every retrace a "
            "frame. At any other rate each frame shows what a camera filming the monitor "
            "would: the light of the retraces during that frame's time, mixed as light mixes; "
            "60 suits video sites, which play at most 60"),
        "R", kMinVideoFps, kMaxVideoFps);
    app.add_option_function<std::string>(
           "--monitor",
           [&o](const std::string& look) {
               // "auto" falls through to Automatic; the check lets no other word in.
               o.monitor = look == "sharp" ? MonitorChoice::Sharp
                           : look == "crt" ? MonitorChoice::Crt
                                           : MonitorChoice::Automatic;
           },
           "how the monitor looks in the window and the video: sharp pixels, or crt, a model "
           "of a VGA monitor of 1994 (scanlines, the shadow mask where the size has room for "
           "it, the glass's glow); auto, the window's default, is crt where a graphics "
           "processor draws the window, else sharp; the video is sharp unless told; --capture "
           "keeps the exact pixels")
        ->type_name("sharp|crt|auto")
        ->check(CLI::Validator(
            [](const std::string& look) {
                return look == "sharp" || look == "crt" || look == "auto"
                           ? std::string()
                           : "it is sharp, crt or auto, not '" + look + "'";
            },
            ""));
    CLI::Option* present =
        app.add_option_function<std::string>(
               "--present",
               [&o](const std::string& how) {
                   o.present = how == "blend" ? PresentChoice::Blend : PresentChoice::Latest;
               },
               "what the window shows at each refresh of the display: latest, the default, "
               "the latest retrace's picture; blend, what a camera filming the monitor over "
               "that refresh would show, the retraces' light mixed, for smoother motion on a "
               "60 Hz or 144 Hz display. blend needs a window drawn by a graphics processor "
               "and a refresh rate the display reports, other than the monitor's 70.086 Hz; "
               "elsewhere it is latest")
            ->type_name("latest|blend")
            ->check(CLI::Validator(
                [](const std::string& how) {
                    return how == "latest" || how == "blend"
                               ? std::string()
                               : "it is latest or blend, not " + QuotedName(how, Quoting::Always);
                },
                ""));
    // The window-only options are refused with --headless, and the video options only work with
    // the options they build on.
    headless->excludes(scale)->excludes(fullscreen)->excludes(console)->excludes(present);
    video_out->needs(headless);
    video_size->needs(video_out);
    video_fps->needs(video_out);
    scale->excludes(fullscreen);

    // --help and --version stand alone.
    app.set_help_flag();
    // The help flag is set up by hand, so that it can exclude the other options below.
    CLI::Option* help = app.add_flag("-h,--help")->description("show this help and exit");
    CLI::Option* version = app.add_flag("--version")->description("show the version and exit");
    // --help excludes every other option. --version excludes all but --help, which already
    // excludes it, so each stands alone.
    for (CLI::Option* option : app.get_options()) {
        if (option != help) help->excludes(option);
        if (option != help && option != version) version->excludes(option);
    }
    for (CLI::Option* option : app.get_options()) {
        if (TakesValue(*option)) {
            // A repeated option is then counted rather than refused by CLI11, so
            // MisusedAfterParsing can report it in its own terms.
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // see Misused
        } else {
            // A flag given a value is caught earlier by MisusedBeforeParsing.
            option->disable_flag_override();
        }
    }
}

// Breaks `text` into lines of at most `width` characters at spaces.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    // The list starts with one empty line, so text with no words gives one empty line, not none.
    std::vector<std::string> lines(1);
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // Greedy filling: a word goes on a new line when a space and the word would pass `width`.
        // A word longer than `width` still goes on a line of its own, unbroken.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
            lines.emplace_back();
        }
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
    }
    return lines;
}

ParseResult UsageError(const std::string& what) {
    // No options, exit code 2, and a message that goes out as an error.
    return {std::nullopt, kUsageError, "velox: " + what + " (see velox --help)\n", true};
}

// What CLI11 would get wrong or say in its own terms: it reads "--name=" as "--name" and
// takes the next word for the value, names a flag given a value without its dashes, and counts
// a missing value among the values it expected.
std::optional<std::string> MisusedBeforeParsing(const CLI::App& app,
                                                const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        // Words after "--" are not options, and words not starting with "--" (short options,
        // values) are skipped.
        if (word == "--") break;
        if (word.rfind("--", 0) != 0) continue;
        const std::string name = word.substr(0, word.find('='));
        const CLI::Option* option = app.get_option_no_throw(name);
        if (!option) continue;
        // A name shorter than its word means an '=' was present, even with nothing after it.
        const bool has_value = name.size() < word.size();
        if (has_value && !TakesValue(*option)) return name + " takes no value";
        // "--scale=" and a bare "--scale" as the last word both lack a value. The last word is
        // found by address, so an earlier word with the same text does not count.
        if (TakesValue(*option) &&
            (word == name + "=" || (!has_value && &word == &arguments.back()))) {
            return name + " needs " + option->get_type_name();
        }
    }
    return std::nullopt;
}

// Two values for one option contradict each other: neither is taken.
std::optional<std::string> MisusedAfterParsing(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        // With TakeLast set in DeclareOptions, count() sees every occurrence. For example "--scale
        // 2 --scale 3" gives 2 and is refused.
        if (TakesValue(*option) && option->count() > 1) {
            return option->get_name() + " is given more than once";
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<OptionHelp> OptionHelps() {
    // A separate App with a discarded Options: the option callbacks run against nothing the caller
    // sees.
    CLI::App app;
    Options ignored;
    DeclareOptions(app, ignored);
    std::vector<OptionHelp> helps;
    for (const CLI::Option* option : app.get_options()) {
        std::string names;  // "-h, --help"
        // CLI11 joins the names with commas: "-h,--help" becomes "-h, --help".
        for (const char c : option->get_name(false, true))
            names += c == ',' ? ", " : std::string(1, c);
        helps.push_back({names, option->get_type_name(), option->get_description()});
    }
    return helps;
}

std::vector<KeyHelp> KeyHelps() {
    return {
        {"Y",
         "at the prompt, the key in the Y position (Z on a German keyboard) plays the "
         "music as a sound card does; any other key as the PC speaker does"},
        {"any key",
         "ends the title screen; held, runs through the farewell's pages; on the "
         "last page in the window, closes it"},
        {"Alt+Enter, F11",
         "in the window: fullscreen on and off; the intro never sees them. "
         "The pointer hides in fullscreen, and after 2 s at rest in a window"},
        {"Ctrl-C", "in the terminal, ends the program at once; closing the window does too"},
    };
}

namespace {
// One entry of the help: `head` with `text` wrapped beside it.
std::string HelpEntry(std::string head, const std::string& text) {
    std::string entry;
    // A head that would leave fewer than two spaces before column 24 goes on its own line. For
    // example "  --console window|terminal" (27 characters) puts its text on the next line.
    if (head.size() + 2 > kHelpTextColumn) {
        entry += head + "\n";
        head.clear();
    }
    for (const std::string& line : Wrap(text, kHelpWidth - kHelpTextColumn)) {
        // The head is padded to the column on the first line only. It is cleared afterwards, so
        // later lines get spaces alone.
        head.resize(kHelpTextColumn, ' ');
        entry += head + line + "\n";
        head.clear();
    }
    return entry;
}
}  // namespace

std::string HelpText() {
    std::string text =
        "Usage: velox [OPTION]...\n"
        "The VELOX intro: asks \"Sound Blaster (Y/N)\", plays its music, shows its title\n"
        "screen until a key is pressed, then writes its farewell screen.\n\n";
    for (const auto& option : OptionHelps()) {
        std::string head = "  " + option.name;
        if (!option.argument.empty()) head += " " + option.argument;
        text += HelpEntry(head, option.text);
    }
    text += "\nKeys:\n";
    for (const auto& key : KeyHelps()) text += HelpEntry("  " + key.keys, key.text);
    return text;
}

std::string VersionText() {
    return std::string("velox ") + VELOX_VERSION + "\n";
}

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    CLI::App app;
    DeclareOptions(app, options);
    // Extra words then land in remaining() instead of throwing, so the message can tell an unknown
    // option from a stray argument.
    app.allow_extras();  // to tell stray words from unknown options
    // The raw-word checks run first, because CLI11 would consume a missing value's next word.
    if (const auto misuse = MisusedBeforeParsing(app, arguments)) return UsageError(*misuse);
    try {
        // CLI11's vector overload consumes words from the back, so the list is reversed to be read
        // in command-line order.
        app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (const auto misuse = MisusedAfterParsing(app)) return UsageError(*misuse);
    // Only the first extra word is reported: each branch returns.
    for (const std::string& extra : app.remaining()) {
        // A lone "-" is reported as an argument, not as an option.
        if (extra.size() > 1 && extra[0] == '-' && extra != "--") {
            return UsageError("unknown option " + QuotedName(extra, Quoting::Always));
        }
        return UsageError("unexpected argument " + QuotedName(extra, Quoting::Always));
    }
    // Help and version are honoured only after every error check, and they print to standard
    // output with exit code 0.
    if (app.count("--help")) return {std::nullopt, 0, HelpText(), false};
    if (app.count("--version")) return {std::nullopt, 0, VersionText(), false};
    return {options, 0, "", false};
}

ConsoleChoice ResolveConsole(const Options& options, bool input_is_terminal,
                             bool output_is_terminal) {
    if (options.console != ConsoleChoice::Automatic) return options.console;
    // Headless always resolves to the terminal, whatever the terminals are.
    if (options.headless || input_is_terminal || output_is_terminal) return ConsoleChoice::Terminal;
    return ConsoleChoice::Window;
}

}  // namespace host
