/*
 * Turns command-line words into Options from a single table of specs, each with a name, an
 * argument placeholder (nullptr for a flag), help text and an apply function. The same table
 * drives both parsing and the help listing, so they stay in step. ParseOptions accepts
 * "--name=value" or "--name value", stops at --help or --version with their text and status 0, and
 * otherwise returns the parsed Options or a message with status 2. ResolveConsole later settles an
 * Automatic console from the terminal state.
 */
#include "host/options.h"

#include <charconv>
#include <functional>

namespace host {

namespace {

// The exit status a ParseResult carries for any usage error.
constexpr int kUsageError = 2;
constexpr int kMaxScale = 16;

struct OptionSpec {
    const char* name;
    const char* argument;  // nullptr: a flag
    const char* help;
    std::function<bool(Options&, const std::string&)> apply;
};

// from_chars must consume the whole text, so "12x" fails because rest is not end. The bounds are
// inclusive. On failure `value` may already hold the parsed number, which is harmless because
// ParseOptions then discards the whole Options.
bool ParseCount(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value >= low && value <= high;
}

const std::vector<OptionSpec>& Specs() {
    // Built once on the first call. Flag lambdas return the true they assign, and options that
    // store text refuse an empty value, so "--capture=" is rejected.
    static const std::vector<OptionSpec> specs = {
        {"--headless", nullptr,
         "no window and no sound device; time runs on a virtual clock, so waits cost nothing",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--quit-after", "N",
         "a key press and its release arrive during pass N of the frame loop (N >= 1)",
         [](Options& o, const std::string& v) {
             int n = 0;
             // The accepted range is 1 to 1,000,000,000, so "0" and negative passes are bad
             // values.
             if (!ParseCount(v, 1, 1'000'000'000, n)) return false;
             o.quit_after_pass = n;
             return true;
         }},
        {"--capture", "DIR",
         "write frame-NNNNNN.png for the screen at the end of each pass (000000: as the loop "
         "starts) and fade-01.png..fade-64.png after each fade pass into DIR",
         [](Options& o, const std::string& v) { return !(o.capture_dir = v).empty(); }},
        {"--audio-out", "FILE", "also write the music, as mixed, to a WAV file",
         [](Options& o, const std::string& v) { return !(o.audio_out = v).empty(); }},
        {"--scale", "N", "window size: 320 x 240 times N (4:3, sharp pixels)",
         [](Options& o, const std::string& v) { return ParseCount(v, 1, kMaxScale, o.scale); }},
        {"--fullscreen", nullptr, "fill the screen (the picture keeps its 4:3 shape)",
         [](Options& o, const std::string&) { return o.fullscreen = true; }},
        {"--console", "window|terminal",
         "where the prompt and the farewell show: the window (the whole DOS screen in it) or "
         "the terminal; default: the terminal when one is attached, else the window",
         [](Options& o, const std::string& v) {
             // Only the exact words "window" and "terminal" are accepted; Automatic remains only
             // when the option is absent.
             if (v == "window") o.console = ConsoleChoice::Window;
             else if (v == "terminal") o.console = ConsoleChoice::Terminal;
             else return false;
             return true;
         }},
    };
    return specs;
}

}  // namespace

std::vector<OptionHelp> OptionHelps() {
    std::vector<OptionHelp> helps;
    // --help and --version are added after the table because ParseOptions handles them before any
    // lookup.
    for (const auto& spec : Specs()) helps.push_back({spec.name, spec.argument ? spec.argument : "", spec.help});
    helps.push_back({"--help", "", "show this help and exit"});
    helps.push_back({"--version", "", "show the version and exit"});
    return helps;
}

std::string HelpText() {
    std::string text =
        "Usage: velox [OPTION]...\n"
        "The VELOX intro: asks \"Sound Blaster (Y/N)\", plays its music, shows its title\n"
        "screen until a key is pressed, then writes its farewell screen.\n\n";
    for (const auto& option : OptionHelps()) {
        std::string head = "  " + option.name;
        if (!option.argument.empty()) head += " " + option.argument;
        // The head is padded to 22 columns with at least two spaces: "  --scale N" (11 characters)
        // grows to 22, and a 21-character head grows to 23.
        head.resize(std::max<std::size_t>(head.size() + 2, 22), ' ');
        text += head + option.text + "\n";
    }
    return text;
}

std::string VersionText() { return "velox 1.0\n"; }

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // It returns at once, so words after it are never checked.
        if (word == "--help") return {std::nullopt, 0, HelpText(), false};
        if (word == "--version") return {std::nullopt, 0, VersionText(), false};
        std::string name = word;
        std::optional<std::string> value;
        // Only words starting with "--" split, and only at the first '=': "--scale=3" gives the
        // name "--scale" and the value "3", while the value may itself contain '='.
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
        }
        const OptionSpec* found = nullptr;
        // Names match exactly; no prefix abbreviations are accepted.
        for (const auto& spec : Specs()) {
            if (name == spec.name) found = &spec;
        }
        if (!found) {
            return {std::nullopt, kUsageError,
                    "velox: unknown option '" + word + "' (see velox --help)\n", true};
        }
        // The next word is taken as the value even if it looks like an option, so "--capture
        // --headless" makes "--headless" the capture folder.
        if (found->argument && !value) {
            if (i + 1 == arguments.size()) {
                return {std::nullopt, kUsageError,
                        "velox: " + name + " needs " + found->argument + " (see velox --help)\n",
                        true};
            }
            value = arguments[++i];
        }
        // Passing a flag something like "--headless=1" is an error rather than being ignored.
        if (!found->argument && value) {
            return {std::nullopt, kUsageError, "velox: " + name + " takes no value\n", true};
        }
        // A flag's apply receives the empty string.
        if (!found->apply(options, value.value_or(""))) {
            return {std::nullopt, kUsageError,
                    "velox: bad value '" + *value + "' for " + name + " (see velox --help)\n",
                    true};
        }
    }
    // This is checked after every word is read, so the two options may come in either order.
    if (options.headless && options.console == ConsoleChoice::Window) {
        return {std::nullopt, kUsageError,
                "velox: --console window needs a window; it cannot go with --headless\n", true};
    }
    return {options, 0, "", false};
}

ConsoleChoice ResolveConsole(const Options& options, bool input_is_terminal,
                             bool output_is_terminal) {
    // An explicit choice wins. Otherwise headless mode, or either stream being a terminal, gives
    // the terminal, and only a run with neither gets the window.
    if (options.console != ConsoleChoice::Automatic) return options.console;
    if (options.headless || input_is_terminal || output_is_terminal) return ConsoleChoice::Terminal;
    return ConsoleChoice::Window;
}

}  // namespace host
