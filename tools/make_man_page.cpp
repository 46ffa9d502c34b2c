// Writes velox's manual page from the same option table that --help prints, so the two
// never disagree.

#include <fstream>
#include <iostream>
#include <string>

#include "app/options.h"

namespace {

// Escapes what troff would otherwise read as its own.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each backslash becomes \e, which troff prints as a literal backslash instead of starting
        // an escape sequence.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

}  // namespace

// The sections are written in man-page order (header, name, synopsis, description, options, keys,
// exit status, files), and the options and keys come from the same tables that --help prints.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_man_page OUTFILE\n";
        return 2;
    }
    // If the file cannot be opened, every later write fails silently; the final check on the
    // stream turns that into exit status 1.
    std::ofstream out(argv[1]);
    std::string version = host::VersionText();
    // This assumes VersionText() is non-empty and ends in a newline, which must not reach the .TH
    // line.
    version.pop_back();  // its line's end
    // The .TH fields are the title, section 6 (games), an empty date, the version as the source
    // and "Games" as the manual's name.
    out << ".TH VELOX 6 \"\" \"" << version
        << "\" \"Games\"\n"
           ".SH NAME\nvelox \\- the VELOX intro of 1994\n"
           ".SH SYNOPSIS\n.B velox\n[\\fIOPTION\\fR]...\n"
           ".SH DESCRIPTION\n"
           "Asks \\(lqSound Blaster (Y/N)\\(rq, plays its own tracker music, shows its VGA title "
           "screen in a window until a key is pressed, fades out, and writes its ANSI farewell "
           "screen to standard output page by page. With no options it behaves exactly as the DOS "
           "program did; the options change only where it shows and plays.\n"
           ".PP\nWhen standard input is not a terminal, its first byte answers the prompt; end of "
           "input answers no.\n"
           ".SH OPTIONS\n";
    for (const auto& option : host::OptionHelps()) {
        // With .TP, the line after it is the tag (the option in bold) and the following text is
        // indented under it.
        out << ".TP\n.B " << Roff(option.name);
        if (!option.argument.empty()) out << " \\fI" << option.argument << "\\fR";
        out << "\n" << Roff(option.text) << "\n";
    }
    out << ".SH KEYS\n";
    for (const auto& key : host::KeyHelps()) {
        out << ".TP\n.B " << Roff(key.keys) << "\n" << Roff(key.text) << "\n";
    }
    out << ".SH EXIT STATUS\n"
           ".TP\n.B 0\nthe intro ran to its end and every file the options asked for was "
           "written.\n"
           ".TP\n.B 1\nno window: no display, the window and sound module missing, the window "
           "refused, or the display or the window lost during the run.\n"
           ".TP\n.B 2\nthe command line cannot be carried out (an unknown option or a bad value, "
           "or an output refused before anything is created).\n"
           ".TP\n.B 2\\(en8, 100\\(en106, 150\\(en162, 203\nthe program's own "
           "\\(lqRuntime error\\(rq report, for standard output or its temporary module file "
           "(for example 101 for a full disk).\n"
           ".TP\n.B 71\nthe system refused what the run needs to go on: a thread, or memory.\n"
           ".TP\n.B 74\na file an option writes could not be written, or the video encoder could "
           "not be opened (only where the run would otherwise end with 0).\n"
           ".TP\n.B 255\nCtrl\\-C, as DOS gives it, or the window closed while it is the whole "
           "monitor, before the last page (closing the last page dismisses it: 0).\n"
           ".TP\n.B 128 + N\nstopped by signal N: SIGHUP 129, SIGQUIT 131, SIGTERM 143.\n"
           ".SH FILES\n"
           ".TP\n.I velox/velox\\-sdl.so\nin the library directory beside the one that holds the "
           "program: the window and the sound device, loaded by runs that open them.\n"
           ".TP\n.I velox/velox\\-video.so\nbeside it: the video encoder (FFmpeg's libraries), "
           "loaded only by \\fB\\-\\-video\\-out\\fR.\n";
    // The stream's state covers the open and every write, so any failure returns 1.
    return out ? 0 : 1;
}
