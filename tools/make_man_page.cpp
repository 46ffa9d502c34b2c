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

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_man_page OUTFILE\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    std::string version = host::VersionText();
    version.pop_back();  // its line's end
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
        out << ".TP\n.B " << Roff(option.name);
        if (!option.argument.empty()) out << " \\fI" << option.argument << "\\fR";
        out << "\n" << Roff(option.text) << "\n";
    }
    out << ".SH EXIT STATUS\n0 after a normal run; 1 when no window can be opened (no display, "
           "or no window and sound module); 2 for a bad command line; 255 after Ctrl-C; "
           "a run-time error's number (for example 101 for a full disk) after a failure the "
           "program reports as \\(lqRuntime error\\(rq.\n"
           ".SH FILES\n.TP\n.I velox/velox-sdl.so\nin the library directory beside the one "
           "that holds the program: the window and the sound device, loaded by runs that open "
           "them.\n";
    return out ? 0 : 1;
}
