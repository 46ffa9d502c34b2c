#pragma once
// A readable name for each case of a parameterised test, made from the case's own
// description, for the test list and for a failure's report.

#include <cctype>
#include <string>
#include <string_view>

// "a key pressed after a second" becomes "AKeyPressedAfterASecond": the words joined, each
// begun with a capital; what is neither letter nor digit is left out, as GoogleTest allows
// nothing else in a name.
inline std::string CaseName(std::string_view description) {
    std::string name;
    bool word_start = true;
    for (const char c : description) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            word_start = true;
            continue;
        }
        name += word_start ? char(std::toupper(byte)) : c;
        word_start = false;
    }
    return name;
}
