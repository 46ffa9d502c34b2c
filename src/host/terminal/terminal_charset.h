#pragma once
// Whether the terminal takes UTF-8, as terminal programs decide it: from the character set
// of the locale the environment names (nl_langinfo(CODESET) once setlocale() has taken it).
// A locale that is named but not installed, common in containers (LANG=en_US.UTF-8 with
// only C.UTF-8 present), cannot be set; then the name itself says it, from the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty, as the C library would have chosen.

#include <string_view>

namespace host {

// Sets LC_CTYPE from the environment and says whether it is UTF-8.
bool EnvironmentAsksForUtf8();

// True when a character set's name is UTF-8 ("UTF-8", "utf8", "UTF8"...).
bool IsUtf8CharsetName(std::string_view charset);
// True when a locale's name ("en_US.UTF-8", "de_DE.utf8@euro") has a UTF-8 character set.
bool IsUtf8LocaleName(std::string_view locale);
// The locale name the C library would take for LC_CTYPE: the first of the three that is set
// and not empty (null for unset), else "".
std::string_view LocaleNameInForce(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace host
