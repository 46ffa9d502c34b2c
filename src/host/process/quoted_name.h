#pragma once
// A name (a file's, or any text from the command line) as velox prints it in a message: as
// it is when it holds only characters that need no quoting, else quoted as a POSIX shell
// reads it back, 'like this'; with a control character, a byte that is not UTF-8 or a
// character that reorders text, in bash's $'...' form with those written as escapes. A
// message stays one line, sends nothing to the terminal but text, and the name in it can
// be copied into a shell.

#include <string>
#include <string_view>

namespace host {

enum class Quoting {
    AsNeeded,  // a plain name as it is: a file name in "velox: --audio-out: NAME: reason"
    Always,    // in quotes whatever it holds: a word of the command line quoted in a sentence
};

std::string QuotedName(std::string_view name, Quoting quoting = Quoting::AsNeeded);

}  // namespace host
