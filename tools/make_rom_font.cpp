// make_rom_font: compiles the readable 8x8 font source (assets/rom_font.txt) into the
// 1,024-byte table the emulated BIOS serves as its ROM font.
//
//   make_rom_font IN.txt OUT.bin
//
// Source format, one block per character code 0..127 (any order, each exactly once):
//
//   code 65 'A'        header: "code", the decimal code, then for printable codes
//   ..####..           32..126 the character in single quotes; for the other codes
//   .##..##.           an optional name of the glyph may follow the number
//   ... 8 rows ...     8 rows of 8 cells, top row first: '#' set, '.' clear
//
// Blank lines may separate blocks, and lines starting with ';' are comments. Anything else
// is an error: the tool names the line and writes nothing.
//
// Output: byte code * 8 + row holds that glyph row, bit 7 (0x80) the leftmost cell.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kCodes = 128;
constexpr int kRows = 8;
constexpr int kColumns = 8;

struct SourceError {
    int line;
    std::string message;
};

bool IsBlankOrComment(const std::string& text) {
    return text.empty() || text[0] == ';';
}

// Parses "code N" and its label; returns the code.
int ParseHeader(const std::string& text, int line) {
    const std::string prefix = "code ";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        throw SourceError{line, "expected a header \"code N\", found \"" + text + "\""};
    }
    std::size_t pos = prefix.size();
    std::size_t digitsEnd = pos;
    while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') {
        ++digitsEnd;
    }
    if (digitsEnd == pos || digitsEnd - pos > 3) {
        throw SourceError{line, "header needs a decimal code of 1 to 3 digits"};
    }
    const int code = std::stoi(text.substr(pos, digitsEnd - pos));
    if (code >= kCodes) {
        throw SourceError{line, "code " + std::to_string(code) + " is outside 0..127"};
    }
    const std::string label = text.substr(digitsEnd);
    if (code >= 32 && code <= 126) {
        const std::string expected = std::string(" '") + static_cast<char>(code) + "'";
        if (label != expected) {
            throw SourceError{line, "header of printable code " + std::to_string(code) +
                                        " must end in" + expected};
        }
    } else if (!label.empty() && label[0] != ' ') {
        throw SourceError{line, "a space must separate the code from the glyph name"};
    }
    return code;
}

std::uint8_t ParseRow(const std::string& text, int line) {
    if (text.size() != kColumns) {
        throw SourceError{
            line, "a glyph row must be exactly 8 cells, found " + std::to_string(text.size())};
    }
    std::uint8_t bits = 0;
    for (int column = 0; column < kColumns; ++column) {
        const char cell = text[column];
        if (cell == '#') {
            bits |= static_cast<std::uint8_t>(0x80u >> column);
        } else if (cell != '.') {
            throw SourceError{
                line,
                std::string("only '#' and '.' are allowed in a glyph row, found '") + cell + "'"};
        }
    }
    return bits;
}

std::array<std::uint8_t, kCodes * kRows> Compile(std::istream& in) {
    std::array<std::uint8_t, kCodes * kRows> table{};
    std::array<int, kCodes> definedAt{};  // line of each code's header, 0 = not yet seen
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) lines.push_back(text);

    std::size_t i = 0;
    while (i < lines.size()) {
        const int headerLine = static_cast<int>(i) + 1;
        if (IsBlankOrComment(lines[i])) {
            ++i;
            continue;
        }
        const int code = ParseHeader(lines[i], headerLine);
        if (definedAt[code] != 0) {
            throw SourceError{headerLine, "code " + std::to_string(code) +
                                              " is defined twice (first at line " +
                                              std::to_string(definedAt[code]) + ")"};
        }
        definedAt[code] = headerLine;
        ++i;
        for (int row = 0; row < kRows; ++row, ++i) {
            if (i >= lines.size()) {
                throw SourceError{static_cast<int>(i) + 1,
                                  "code " + std::to_string(code) + " ends after " +
                                      std::to_string(row) + " of its 8 rows"};
            }
            table[code * kRows + row] = ParseRow(lines[i], static_cast<int>(i) + 1);
        }
    }
    for (int code = 0; code < kCodes; ++code) {
        if (definedAt[code] == 0) {
            throw SourceError{static_cast<int>(lines.size()),
                              "code " + std::to_string(code) + " is missing"};
        }
    }
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_rom_font IN.txt OUT.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_rom_font: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::array<std::uint8_t, kCodes * kRows> table;
    try {
        table = Compile(in);
    } catch (const SourceError& error) {
        std::cerr << argv[1] << ":" << error.line << ": " << error.message << "\n";
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(table.data()),
                  static_cast<std::streamsize>(table.size()));
        if (!out.flush()) {
            std::cerr << "make_rom_font: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "make_rom_font: cannot replace " << argv[2] << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
