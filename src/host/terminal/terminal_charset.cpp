/*
 * Decides whether output should be UTF-8 from the locale. If setlocale accepts the environment's
 * locale, its codeset name decides. Otherwise the locale name from the environment variables is
 * parsed directly.
 */
#include "host/terminal/terminal_charset.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace host {

bool IsUtf8CharsetName(std::string_view charset) {
    std::string letters;
    for (char c : charset) {
        // Case, hyphens and underscores are dropped, so "UTF-8", "utf_8" and "Utf8" all reduce to
        // "utf8".
        if (c != '-' && c != '_') letters += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return letters == "utf8";
}

bool IsUtf8LocaleName(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view charset = locale.substr(dot + 1);
    // For example "de_DE.utf8@euro" gives "utf8"; a name with no dot, such as "C", is false.
    charset = charset.substr(0, charset.find('@'));
    return IsUtf8CharsetName(charset);
}

std::string_view LocaleNameInForce(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* name : {lc_all, lc_ctype, lang}) {
        // An empty value counts as unset, so LC_ALL="" falls through to LC_CTYPE.
        if (name && *name) return name;
    }
    return "";
}

bool EnvironmentAsksForUtf8() {
    if (std::setlocale(LC_CTYPE, "")) return IsUtf8CharsetName(nl_langinfo(CODESET));
    return IsUtf8LocaleName(
        LocaleNameInForce(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace host
