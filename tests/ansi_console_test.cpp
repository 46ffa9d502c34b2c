// The console as ANSI.SYS made it: bytes written to standard output become cells of the VGA
// text screen, and the sequences it knew move, clear and colour.

#include "pc/ansi_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/services.h"
#include "test_machine.h"

namespace {

// Feeds byte strings to pc::AnsiConsole over a bare pc::Vga, then compares listed cells and the
// final cursor against what ANSI.SYS would leave. Each case names its writes, the cells to check
// and the expected cursor; cells it does not list are not checked. The later tests use a whole
// TestMachine instead. They check that the attached display hears of text changes only in text
// mode, that redirected output reaches the screen before the run time flushes it, and that a
// run-time error report still shows after a failed write.
struct ExpectedCell {
    int row;
    int column;
    char character;
    std::uint8_t attribute;
};

// Rows and columns here and in ExpectedCell are zero-based; the cursor fields give the position
// after every write has been made.
struct ConsoleCase {
    std::string name;
    std::vector<std::string> writes;  // one Write each: sequences may be split between them
    std::vector<ExpectedCell> cells;
    int cursor_row;
    int cursor_column;
};

// Lets GoogleTest print a failing case by its name rather than dumping its bytes.
void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the long runs that the wrapping and scrolling cases need, such as 80 'x' characters to
// fill one row.
std::string Repeat(char c, int n) {
    return std::string(std::size_t(n), c);
}

// Built once on first call as a function-local static; the reference stays valid for as long as
// ValuesIn reads it.
const std::vector<ConsoleCase>& ConsoleCases() {
    static const std::vector<ConsoleCase> cases = {
        {"PrintableBytesGoAtTheCursor", {"AB"}, {{0, 0, 'A', 0x07}, {0, 1, 'B', 0x07}}, 0, 2},
        {"CarriageReturnAndLineFeed", {"AB\r\nC"}, {{1, 0, 'C', 0x07}}, 1, 1},
        {"LineFeedAloneKeepsTheColumn", {"AB\nC"}, {{1, 2, 'C', 0x07}}, 1, 3},
        {"BackspaceMovesBackWithoutErasing",
         {"AB\bC"},
         {{0, 0, 'A', 0x07}, {0, 1, 'C', 0x07}},
         0,
         2},
        {"BackspaceStopsAtColumnOne", {"\bA"}, {{0, 0, 'A', 0x07}}, 0, 1},
        {"TabBlanksToTheNextEighthColumn", {"A\tB"}, {{0, 1, ' ', 0x07}, {0, 8, 'B', 0x07}}, 0, 9},
        {"BellShowsNothing",
         {"A\x07"
          "B"},
         {{0, 1, 'B', 0x07}},
         0,
         2},
        {"PointerGlyphsAreCharacters",
         {"\x10X\x11"},
         {{0, 0, 0x10, 0x07}, {0, 2, 0x11, 0x07}},
         0,
         3},
        {"BrightBlue", {"\x1b[34;1mX"}, {{0, 0, 'X', 0x09}}, 0, 1},
        {"BrightYellowThenNormalAgain",
         {"\x1b[33;1mX\x1b[2;0mY"},
         {{0, 0, 'X', 0x0E}, {0, 1, 'Y', 0x07}},
         0,
         2},
        {"BrightGreen", {"\x1b[32;1mX"}, {{0, 0, 'X', 0x0A}}, 0, 1},
        {"ColourNumbersFollowTheVgaBits",
         {"\x1b[31mR\x1b[33mY\x1b[36mC\x1b[35mM"},
         {{0, 0, 'R', 0x04}, {0, 1, 'Y', 0x06}, {0, 2, 'C', 0x03}, {0, 3, 'M', 0x05}},
         0,
         4},
        {"Background", {"\x1b[41;37mX"}, {{0, 0, 'X', 0x47}}, 0, 1},
        {"BrightBlackIsDarkGrey", {"\x1b[1;30mX"}, {{0, 0, 'X', 0x08}}, 0, 1},
        {"BlinkAndReverse", {"\x1b[5;7mX"}, {{0, 0, 'X', 0xF0}}, 0, 1},
        {"ConcealedIsForegroundAsBackground", {"\x1b[44;8mX"}, {{0, 0, 'X', 0x11}}, 0, 1},
        {"EmptyParametersMeanReset", {"\x1b[31;1m\x1b[mX"}, {{0, 0, 'X', 0x07}}, 0, 1},
        {"ASequenceSplitBetweenWrites", {"\x1b", "[3", "4;1", "mX"}, {{0, 0, 'X', 0x09}}, 0, 1},
        {"ColumnEightyWrapsAtOnce",
         {Repeat('x', 80) + "Y"},
         {{0, 79, 'x', 0x07}, {1, 0, 'Y', 0x07}},
         1,
         1},
        {"WrapOffOverwritesTheLastColumn",
         {"\x1b[=7l" + Repeat('x', 79) + "YZ"},
         {{0, 79, 'Z', 0x07}, {1, 0, ' ', 0x07}},
         0,
         79},
        {"WrapOnAgain", {"\x1b[=7l\x1b[=7h" + Repeat('x', 80) + "Y"}, {{1, 0, 'Y', 0x07}}, 1, 1},
        {"LineFeedOnRow25Scrolls",
         {"TOP\r\n" + Repeat('\n', 24) + "END"},
         {{0, 0, ' ', 0x07}, {23, 0, ' ', 0x07}, {24, 0, 'E', 0x07}},
         24,
         3},
        {"ScrollingKeepsTheRowsBelow",
         {"A\r\nB" + Repeat('\n', 24)},
         {{0, 0, 'B', 0x07}, {24, 1, ' ', 0x07}},
         24,
         1},
        {"ScrolledInRowTakesTheCurrentColours",
         {"\x1b[44m" + Repeat('\n', 25)},
         {{24, 5, ' ', 0x17}},
         24,
         0},
        {"CursorPosition", {"\x1b[5;10HX"}, {{4, 9, 'X', 0x07}}, 4, 10},
        {"CursorPositionWithF", {"\x1b[2;3fX"}, {{1, 2, 'X', 0x07}}, 1, 3},
        {"CursorHomeByDefault", {"ABC\x1b[HX"}, {{0, 0, 'X', 0x07}}, 0, 1},
        // A character in the last cell wraps, and the wrap on the last row scrolls.
        {"CursorPositionStopsAtTheEdge", {"\x1b[99;99HX"}, {{23, 79, 'X', 0x07}}, 24, 0},
        {"CursorMoves", {"\x1b[10;10H\x1b[2A\x1b[3D\x1b[B\x1b[5CX"}, {{8, 11, 'X', 0x07}}, 8, 12},
        {"CursorMovesStopAtTheEdges", {"\x1b[9A\x1b[9DX"}, {{0, 0, 'X', 0x07}}, 0, 1},
        {"SaveAndRestore", {"\x1b[10;10H\x1b[sA\x1b[1;1H\x1b[uB"}, {{9, 9, 'B', 0x07}}, 9, 10},
        {"ClearScreenGoesHome",
         {"ABC\r\nDEF\x1b[2JX"},
         {{0, 0, 'X', 0x07}, {1, 0, ' ', 0x07}},
         0,
         1},
        {"ClearToTheEndOfTheLine",
         {"ABCD\r\nEF\x1b[A\x1b[K"},
         {{0, 1, 'B', 0x07}, {0, 2, ' ', 0x07}, {0, 3, ' ', 0x07}, {1, 0, 'E', 0x07}},
         0,
         2},
        {"LoneEscapeShowsAsItsGlyph", {"\x1bX"}, {{0, 0, 0x1B, 0x07}, {0, 1, 'X', 0x07}}, 0, 2},
        {"UnknownSequencesShowNothing", {"\x1b[6n\x1b[1;2;3pX"}, {{0, 0, 'X', 0x07}}, 0, 1},
        {"ABrokenSequenceIsDropped", {"\x1b[3!X"}, {{0, 0, 'X', 0x07}}, 0, 1},
    };
    return cases;
}

class AnsiConsoleCase : public ::testing::TestWithParam<ConsoleCase> {};

}  // namespace

// A fresh Vga and console for each case, so every case starts at attribute 0x07 with the cursor at
// the top left.
TEST_P(AnsiConsoleCase, LeavesTheScreenAsANSISysWould) {
    const ConsoleCase& c = GetParam();
    pc::Vga vga;
    pc::AnsiConsole console(vga);
    for (const std::string& bytes : c.writes) console.Write(bytes);
    for (const ExpectedCell& cell : c.cells) {
        const pc::TextCell got = vga.Text().Cell(cell.row, cell.column);
        // The expected char goes through uint8_t so glyph bytes compare as 0 to 255 rather than as
        // negative values where char is signed.
        EXPECT_EQ(int(got.character), int(std::uint8_t(cell.character)))
            << "row " << cell.row + 1 << ", column " << cell.column + 1;
        EXPECT_EQ(int(got.attribute), int(cell.attribute))
            << "row " << cell.row + 1 << ", column " << cell.column + 1;
    }
    EXPECT_EQ(vga.Text().CursorRow(), c.cursor_row);
    EXPECT_EQ(vga.Text().CursorColumn(), c.cursor_column);
}

// Each case's name becomes the test's suffix, so names must stay unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Bytes, AnsiConsoleCase, ::testing::ValuesIn(ConsoleCases()),
                         [](const auto& info) { return info.param.name; });

namespace {
// Keeps every mode number set and a copy of every text screen shown, so the test can count and
// inspect them afterwards; graphics scanout is ignored.
class TextRecorder final : public pc::Display {
public:
    void ModeSet(std::uint8_t mode) override { modes.push_back(mode); }
    void Scanout(const pc::VideoMemory&, const pc::DacComponents&) override {}
    void ShowText(const pc::TextScreen& screen) override { shown.push_back(screen); }
    std::vector<std::uint8_t> modes;
    std::vector<pc::TextScreen> shown;
};
}  // namespace

// The 0x17 checks follow from "\x1b[44m": blue (1) in the background nibble over the light grey
// (7) foreground.
TEST(TextScreen, TheModeSetClearsItAndTheDisplayHearsOfEachChangeInTextModeOnly) {
    TestMachine pc;
    TextRecorder display;
    pc.machine.vga().AttachDisplay(&display);
    pc::WriteText("\x1b[44mOLD");
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown.back().Cell(0, 0), (pc::TextCell{'O', 0x17}));

    pc::BiosSetVideoMode(pc::kMode320x200x256);
    pc::WriteText("HIDDEN");  // written in graphics mode: on the text screen, not on show
    // Still one screen shown: the write in mode 320x200x256 reached the text screen but was not
    // passed to the display.
    EXPECT_EQ(display.shown.size(), 1u);

    pc::BiosSetVideoMode(pc::kModeText80x25);
    ASSERT_EQ(display.shown.size(), 2u);
    EXPECT_EQ(display.shown.back(), pc::TextScreen()) << "blanks in light grey, cursor home";
    // The console's colours outlive the mode set, as ANSI.SYS's do.
    pc::WriteText("NEW");
    EXPECT_EQ(display.shown.back().Cell(0, 0), (pc::TextCell{'N', 0x17}));
    // Detached before returning because `display` is declared after `pc` and so is destroyed
    // first; the Vga would otherwise keep a pointer to it.
    pc.machine.vga().AttachDisplay(nullptr);
}

TEST(TextScreen, RedirectedOutputShowsAtOnceAndStandardOutputKeepsItsBytes) {
    TestMachine pc;
    pc.console.is_device = false;  // a file: the run time buffers 128 bytes
    const std::string line = "\x1b[33;1mHello\r\n";
    pc::WriteText(line);
    EXPECT_EQ(pc.console.output, "") << "still in the run time's buffer";
    // The bytes show at once, in bright yellow (0x0E), with the "\r\n" already taking the cursor
    // to row 1, while the run time still holds them.
    EXPECT_EQ(pc.machine.vga().Text().Cell(0, 0), (pc::TextCell{'H', 0x0E}));
    EXPECT_EQ(pc.machine.vga().Text().CursorRow(), 1);
    pc.machine.dos().FlushText();
    // Flushing hands over exactly the bytes written, escape sequence included.
    EXPECT_EQ(pc.console.output, line);
}

TEST(TextScreen, TheRunTimeErrorReportShowsOnTheScreenAndNothingAfterAnErrorDoes) {
    TestMachine pc;
    pc.console.fail_with = ENOSPC;
    pc::WriteText("FIRST");  // shows, then the write fails and the error is pending
    pc::WriteText("SKIPPED");
    EXPECT_EQ(pc.machine.vga().Text().Cell(0, 0).character, 'F');
    // Column 5 stays blank: nothing from "SKIPPED" reached the screen while the error was pending.
    EXPECT_EQ(pc.machine.vga().Text().Cell(0, 5).character, ' ');
    // Reporting run-time error 101 at segment 0x0000, offset 0x0123 ends the program by throwing
    // pc::ProgramEnd.
    EXPECT_THROW(pc.machine.dos().RunError(101, 0x0000, 0x0123), pc::ProgramEnd);
    const pc::TextScreen& screen = pc.machine.vga().Text();
    std::string row;
    // Columns 5 to 35 are the 31 characters of the expected report, which starts right after
    // "FIRST".
    for (int column = 5; column < 36; ++column) row += char(screen.Cell(0, column).character);
    EXPECT_EQ(row, "Runtime error 101 at 0000:0123.");
    // A cursor on row 1 shows that the report ended by moving to the next line.
    EXPECT_EQ(screen.CursorRow(), 1);
}
