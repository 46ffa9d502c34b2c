/*
 * Prints a name in one of three forms, chosen in QuotedName by a first pass over its UTF-8
 * characters. A byte that is not well-formed UTF-8, or a character that MustBeEscaped flags,
 * selects $'...' with escapes. Otherwise an empty name, Quoting::Always or an ASCII character
 * outside IsPlain selects single quotes, and any other name is returned unchanged. The $'...' pass
 * decodes again and writes invalid bytes one at a time as \xNN.
 */
#include "host/process/quoted_name.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace host {

namespace {

// Characters that mean nothing to a shell in a word, nor to a terminal.
bool IsPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '/' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' ||
           c == '%' || c == '=';
}

// The character that starts `text` at `at` and its length, if it is well-formed UTF-8
// (shortest form, no surrogate, at most U+10FFFF).
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view text, std::size_t at) {
    // The lead byte's high bits give the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx
    // three, 11110xxx four; a continuation byte, or anything higher, is rejected as a lead.
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) return std::pair{char32_t(lead), std::size_t(1)};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // `least` rejects overlong forms: the two bytes C0 80 decode to 0, which is below 0x80, so
    // they fail.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

// Control characters (C0, DEL, C1: a terminal acts on them) and the characters that make a
// terminal show text in another order than it has.
bool MustBeEscaped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendEscape(std::string& out, char32_t c) {
    switch (c) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\v':
            out += "\\v";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case 0x1B:
            out += "\\E";
            return;
        default:
            break;
    }
    char escape[16];
    if (c < 0x80) {
        std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
    } else {
        std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
    }
    out += escape;
}

}  // namespace

std::string QuotedName(std::string_view name, Quoting quoting) {
    bool plain = !name.empty() && quoting == Quoting::AsNeeded;
    bool needs_escapes = false;
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = DecodeUtf8(name, at);
        if (!decoded || MustBeEscaped(decoded->first)) {
            needs_escapes = true;
            break;
        }
        // Multibyte characters never force quotes; only an ASCII byte outside IsPlain does.
        if (decoded->second == 1 && !IsPlain(name[at])) plain = false;
        at += decoded->second;
    }
    if (plain && !needs_escapes) return std::string(name);
    std::string out;
    if (!needs_escapes) {
        out = "'";
        // Only ' is special inside single quotes, so each one closes the quote, adds an escaped
        // quote and reopens it: it's becomes 'it'\''s'.
        for (char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    out = "$'";
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = DecodeUtf8(name, at);
        if (!decoded) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(std::uint8_t(name[at])));
            out += escape;
            at += 1;
            continue;
        }
        const char32_t c = decoded->first;
        if (MustBeEscaped(c)) {
            AppendEscape(out, c);
        } else if (c == '\\' || c == '\'') {
            out += '\\';
            out += char(c);
        } else {
            out.append(name.substr(at, decoded->second));
        }
        at += decoded->second;
    }
    return out + "'";
}

}  // namespace host
