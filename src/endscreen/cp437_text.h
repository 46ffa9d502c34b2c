// Code page 437 text made at compile time from readable UTF-8 literals.
//
// The end screen's texts are written in the source as UTF-8 (so a block-character logo looks
// like itself in an editor) and stored in the program as the code page 437 bytes that DOS
// prints. The conversion happens entirely at compile time; a character this table does not
// know stops the build.
//
//   Cp437<u8"══ VELOX ══">          a Cp437Text<11> with static storage
//   Spaces<5>() + Cp437<u8"x">      texts join with + into a longer fixed-length text
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cp437 {

// The glyphs outside ASCII that the end screen uses, with their code page 437 bytes.
struct GlyphByte {
    char32_t glyph;
    unsigned char byte;
};
inline constexpr std::array<GlyphByte, 17> kGlyphBytes = {{
    {U'█', 0xDB},
    {U'▀', 0xDF},
    {U'▄', 0xDC},
    {U'▌', 0xDD},
    {U'▐', 0xDE},
    {U'░', 0xB0},
    {U'▒', 0xB1},
    {U'▓', 0xB2},
    {U'■', 0xFE},
    {U'─', 0xC4},
    {U'═', 0xCD},
    {U'≡', 0xF0},
    {U'∙', 0xF9},
    {U'·', 0xFA},
    {U'Æ', 0x92},
    {U'►', 0x10},
    {U'◄', 0x11},
}};

// Not a constant expression, so reaching it during constant evaluation is a compile error
// that names the reason.
inline void TextHasACharacterWithoutACodePage437Byte() {}
inline void TextIsNotValidUtf8() {}

// ByteOf and Decode are constexpr rather than consteval: only the consteval functions below
// call them, so they still run at compile time only, and clang 14 (the browser build's
// compiler) wrongly rejects a consteval call whose argument uses a consteval caller's locals.
constexpr unsigned char ByteOf(char32_t glyph) {
    if (glyph >= 0x20 && glyph <= 0x7E) return static_cast<unsigned char>(glyph);
    for (const GlyphByte& entry : kGlyphBytes) {
        if (entry.glyph == glyph) return entry.byte;
    }
    TextHasACharacterWithoutACodePage437Byte();
    return 0;
}

// A UTF-8 string literal usable as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char8_t units[N]{};
    consteval Utf8Literal(const char8_t (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) units[i] = text[i];
    }
    static constexpr std::size_t kUnits = N - 1;  // without the terminating zero
};

// Decodes the code point starting at units[i]; advances i past it.
template <std::size_t N>
constexpr char32_t Decode(const Utf8Literal<N>& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text.units[i++]);
    int continuation = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        value = lead & 0x07;
    } else {
        TextIsNotValidUtf8();
    }
    for (int k = 0; k < continuation; ++k) {
        if (i >= Utf8Literal<N>::kUnits) TextIsNotValidUtf8();
        const auto unit = static_cast<unsigned char>(text.units[i++]);
        if ((unit & 0xC0) != 0x80) TextIsNotValidUtf8();
        value = (value << 6) | (unit & 0x3F);
    }
    return value;
}

template <std::size_t N>
consteval std::size_t GlyphCount(const Utf8Literal<N>& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < Utf8Literal<N>::kUnits; ++count) Decode(text, i);
    return count;
}

// Fixed-length code page 437 text; its length is part of its type.
template <std::size_t N>
struct Cp437Text {
    std::array<char, N> bytes{};

    static constexpr std::size_t size() { return N; }
    constexpr std::string_view view() const { return {bytes.data(), N}; }
};

template <std::size_t N, std::size_t M>
constexpr Cp437Text<N + M> operator+(const Cp437Text<N>& left, const Cp437Text<M>& right) {
    Cp437Text<N + M> joined;
    for (std::size_t i = 0; i < N; ++i) joined.bytes[i] = left.bytes[i];
    for (std::size_t i = 0; i < M; ++i) joined.bytes[N + i] = right.bytes[i];
    return joined;
}

template <Utf8Literal text>
consteval auto Encode() {
    Cp437Text<GlyphCount(text)> encoded;
    std::size_t i = 0;
    for (char& byte : encoded.bytes) byte = static_cast<char>(ByteOf(Decode(text, i)));
    return encoded;
}

// N copies of one glyph.
template <std::size_t N, Utf8Literal glyph = u8" ">
consteval Cp437Text<N> Repeat() {
    static_assert(GlyphCount(glyph) == 1, "Repeat takes exactly one glyph");
    Cp437Text<N> repeated;
    std::size_t i = 0;
    const char byte = static_cast<char>(ByteOf(Decode(glyph, i)));
    for (char& b : repeated.bytes) b = byte;
    return repeated;
}

template <std::size_t N>
consteval Cp437Text<N> Spaces() {
    return Repeat<N>();
}

}  // namespace cp437

// A UTF-8 literal as code page 437 bytes, with static storage.
template <cp437::Utf8Literal text>
inline constexpr auto Cp437 = cp437::Encode<text>();
