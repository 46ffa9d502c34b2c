#pragma once
// The readable font sources in assets/ (rom_font.txt, vga_font.txt) and their compilation into
// the byte tables the emulated PC serves.
//
// A source holds one block per character code, each code exactly once, in any order:
//
//   code 65 'A'        header: "code", the decimal code, then a label (what it must say is
//   ..####..           the font's own rule)
//   .##..##.           one line per glyph row, top row first: 8 cells, '#' set, '.' clear
//   ...
//
// Blank lines may separate blocks, and lines starting with ';' are comments. Anything else is
// an error: the tool names the line and writes nothing.
//
// Output: byte code * rows + row holds that glyph row, bit 7 (0x80) the leftmost cell.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace glyph_source {

constexpr int kColumns = 8;

struct Shape {
    int codes;
    int rows;  // rows per glyph
};

struct SourceError {
    int line;
    std::string message;
};

// Judges the label that follows the code in a header; returns what is wrong, or "" when
// the label is right.
using LabelRule = std::function<std::string(int code, const std::string& label)>;

inline bool IsBlankOrComment(const std::string& text) {
    return text.empty() || text[0] == ';';
}

// Parses "code N<label>"; returns the code.
inline int ParseHeader(const std::string& text, int line, const Shape& shape,
                       const LabelRule& label_rule) {
    const std::string prefix = "code ";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        throw SourceError{line, "expected a header \"code N\", found \"" + text + "\""};
    }
    const std::size_t digits_begin = prefix.size();
    std::size_t digits_end = digits_begin;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') {
        ++digits_end;
    }
    if (digits_end == digits_begin || digits_end - digits_begin > 3) {
        throw SourceError{line, "header needs a decimal code of 1 to 3 digits"};
    }
    const int code = std::stoi(text.substr(digits_begin, digits_end - digits_begin));
    if (code >= shape.codes) {
        throw SourceError{line, "code " + std::to_string(code) + " is outside 0.." +
                                    std::to_string(shape.codes - 1)};
    }
    const std::string problem = label_rule(code, text.substr(digits_end));
    if (!problem.empty()) throw SourceError{line, problem};
    return code;
}

inline std::uint8_t ParseRow(const std::string& text, int line) {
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

// Throws SourceError on the first fault.
inline std::vector<std::uint8_t> Compile(std::istream& in, const Shape& shape,
                                         const LabelRule& label_rule) {
    std::vector<std::uint8_t> table(static_cast<std::size_t>(shape.codes) * shape.rows);
    std::vector<int> defined_at(shape.codes);  // line of each code's header, 0 = not yet seen
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) lines.push_back(text);

    std::size_t i = 0;
    while (i < lines.size()) {
        const int header_line = static_cast<int>(i) + 1;
        if (IsBlankOrComment(lines[i])) {
            ++i;
            continue;
        }
        const int code = ParseHeader(lines[i], header_line, shape, label_rule);
        if (defined_at[code] != 0) {
            throw SourceError{header_line, "code " + std::to_string(code) +
                                               " is defined twice (first at line " +
                                               std::to_string(defined_at[code]) + ")"};
        }
        defined_at[code] = header_line;
        ++i;
        for (int row = 0; row < shape.rows; ++row, ++i) {
            if (i >= lines.size()) {
                throw SourceError{static_cast<int>(i) + 1,
                                  "code " + std::to_string(code) + " ends after " +
                                      std::to_string(row) + " of its " +
                                      std::to_string(shape.rows) + " rows"};
            }
            table[static_cast<std::size_t>(code) * shape.rows + row] =
                ParseRow(lines[i], static_cast<int>(i) + 1);
        }
    }
    for (int code = 0; code < shape.codes; ++code) {
        if (defined_at[code] == 0) {
            throw SourceError{static_cast<int>(lines.size()),
                              "code " + std::to_string(code) + " is missing"};
        }
    }
    return table;
}

// The whole tool: `tool IN.txt OUT.bin`. OUT.bin is replaced only by a complete table.
inline int RunCompiler(int argc, char** argv, const char* tool, const Shape& shape,
                       const LabelRule& label_rule) {
    if (argc != 3) {
        std::cerr << "usage: " << tool << " IN.txt OUT.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << tool << ": cannot open " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::uint8_t> table;
    try {
        table = Compile(in, shape, label_rule);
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
            std::cerr << tool << ": cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << tool << ": cannot replace " << argv[2] << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

}  // namespace glyph_source
