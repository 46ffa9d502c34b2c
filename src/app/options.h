#pragma once
// The command line. With no options velox is exactly the DOS program; the options change
// only where it shows and plays, never what it does.

#include <optional>
#include <string>
#include <vector>

#include "host/monitor/monitor_look.h"
#include "host/monitor/refresh_blend.h"
#include "host/video/video_encoder.h"

namespace host {

// Where the text-mode screens (the prompt, the farewell) show.
enum class ConsoleChoice {
    Automatic,  // the terminal when one is attached, else the window (a desktop launch)
    Window,     // the window is the whole monitor
    Terminal,   // the terminal; the window shows the graphics alone
};

struct Options {
    bool headless = false;
    std::optional<int> quit_after_pass;
    std::string capture_dir;
    std::string audio_out;
    int scale = 0;  // 0: the default window size
    bool fullscreen = false;
    ConsoleChoice console = ConsoleChoice::Automatic;
    std::string video_out;  // .mp4 or .mkv
    int video_width = kDefaultVideoWidth;
    int video_height = kDefaultVideoHeight;
    VideoFrameRate video_frame_rate;  // the retrace rate unless --video-fps
    // Automatic: the window's own choice (monitor_look.h); the video is sharp unless told.
    MonitorChoice monitor = MonitorChoice::Automatic;
    // What the window shows at each refresh of the display.
    PresentChoice present = PresentChoice::Latest;
};

// Automatic made definite: the window when neither standard input nor standard output is a
// terminal (and there is a window), else the terminal.
ConsoleChoice ResolveConsole(const Options& options, bool input_is_terminal,
                             bool output_is_terminal);

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exit_code` after printing `message`
    int exit_code = 0;
    std::string message;
    bool message_is_error = false;
};

ParseResult ParseOptions(const std::vector<std::string>& arguments);

// What --help says of each option, for the help text and the manual page.
struct OptionHelp {
    std::string name;
    std::string argument;  // empty for a flag
    std::string text;
};
std::vector<OptionHelp> OptionHelps();
// The keys a person uses, for the help text and the manual page.
struct KeyHelp {
    std::string keys;
    std::string text;
};
std::vector<KeyHelp> KeyHelps();
std::string HelpText();
std::string VersionText();

}  // namespace host
