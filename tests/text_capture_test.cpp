// The text screens a headless run captures: the prompt while it waits, each page of the
// farewell as its pause begins, and the last page at the end, each as the monitor shows it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endscreen/end_screen_script.h"
#include "host/text_renderer.h"
#include "png_reader.h"
#include "run_velox.h"

namespace {

struct ScriptLine {
    std::string_view text;
    std::uint8_t attribute;
};

// The colour pairs the farewell uses, as the attribute ANSI.SYS gives them.
std::uint8_t AttributeOf(unsigned a, unsigned b) {
    if (a == 34 && b == 1) return 0x09;  // bright blue
    if (a == 33 && b == 1) return 0x0E;  // bright yellow
    if (a == 32 && b == 1) return 0x0A;  // bright green
    return 0x07;
}

// Lines 1..104 of the farewell (index 0 unused), with the colour in force for each.
std::vector<ScriptLine> FarewellLines() {
    std::vector<ScriptLine> lines(1);
    std::uint8_t attribute = 0x07;
    for (const EndStep& step : EndScreenScript) {
        if (step.kind == EndStepKind::Colour) attribute = AttributeOf(step.a, step.b);
        if (step.kind == EndStepKind::Line) lines.push_back({step.text, attribute});
    }
    return lines;
}

// The screen that shows lines first..last from the top row, the cursor on `cursor_row`.
pc::TextScreen Page(const std::vector<ScriptLine>& lines, int first, int last, int cursor_row) {
    pc::TextScreen screen;
    for (int n = first; n <= last; ++n) {
        const ScriptLine& line = lines[std::size_t(n)];
        for (std::size_t column = 0; column < line.text.size(); ++column) {
            screen.SetCell(n - first, int(column),
                           {static_cast<std::uint8_t>(line.text[column]), line.attribute});
        }
    }
    screen.SetCursor(cursor_row, 0);
    return screen;
}

// Compares a captured text screen with what `expected` shows, except in the cursor's cell
// (whose blink phase depends on the moment): that cell must show an underline or nothing.
void ExpectScreen(const std::string& path, const pc::TextScreen& expected) {
    SCOPED_TRACE(path);
    const IndexedPng png = ReadIndexedPng(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, host::kTextWidth);
    ASSERT_EQ(png.height, host::kTextHeight);
    std::vector<std::uint8_t> pixels(host::kTextPixels);
    constexpr std::int64_t kCursorOffFrame = 8;
    host::RenderText(expected, kCursorOffFrame, pixels);
    int mismatches = 0;
    for (int y = 0; y < host::kTextHeight; ++y) {
        for (int x = 0; x < host::kTextWidth; ++x) {
            const std::size_t at = std::size_t(y * host::kTextWidth + x);
            const bool cursor_cell =
                y / 16 == expected.CursorRow() && x / 9 == expected.CursorColumn();
            if (cursor_cell) {
                const int line = y % 16;
                if (line != 13 && line != 14) {
                    EXPECT_EQ(png.pixels[at], 0) << "cursor cell, line " << line;
                }
                continue;
            }
            mismatches += png.pixels[at] != pixels[at];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

TEST(TextCapture, PromptAndEveryFarewellPageAsTheMonitorShowedThem) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--headless --quit-after 30 --capture cap", "y");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto cap = dir.path() / "cap";

    pc::TextScreen prompt;
    const std::string_view question = "Sound Blaster (Y/N)";
    for (std::size_t i = 0; i < question.size(); ++i)
        prompt.SetCell(0, int(i), {std::uint8_t(question[i]), 0x07});
    prompt.SetCursor(1, 0);
    ExpectScreen((cap / "text-prompt.png").string(), prompt);

    // The pauses cut the farewell into pages that fit the 25 rows: 1-23, then 24 lines each
    // with the cursor on the last row, then 72-97 whose first two lines scroll away; after the
    // clear, 98-104 from the top.
    const std::vector<ScriptLine> lines = FarewellLines();
    ASSERT_EQ(lines.size(), 105u);
    ExpectScreen((cap / "text-01.png").string(), Page(lines, 1, 23, 23));
    ExpectScreen((cap / "text-02.png").string(), Page(lines, 24, 47, 24));
    ExpectScreen((cap / "text-03.png").string(), Page(lines, 48, 71, 24));
    ExpectScreen((cap / "text-04.png").string(), Page(lines, 74, 97, 24));
    EXPECT_FALSE(std::filesystem::exists(cap / "text-05.png"));
    ExpectScreen((cap / "text-last.png").string(), Page(lines, 98, 104, 7));

    const IndexedPng last = ReadIndexedPng((cap / "text-last.png").string());
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(last.palette.size(), 16u);
    EXPECT_EQ(last.palette[6], (std::array<std::uint8_t, 3>{0xAA, 0x55, 0x00})) << "brown";
    EXPECT_EQ(last.phys_x * 20, last.phys_y * 27) << "a pixel is 20 wide for 27 tall";
}

TEST(TextCapture, EachCaptureHasTheSizeOfItsMode) {
    ScratchDir dir;
    // Graphics captures are 320 x 200 and text captures 720 x 400, whatever their moment.
    const VeloxRun run = RunVelox(dir.path(), "--headless --quit-after 5 --capture cap");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "cap")) {
        const std::string name = entry.path().filename().string();
        const IndexedPng png = ReadIndexedPng(entry.path().string());
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.width, name.rfind("text-", 0) == 0 ? 720 : 320) << name;
    }
}
