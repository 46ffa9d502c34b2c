// The stored scroll text as the program carries it: its fixed layout, and the roster it names,
// which must be the one the end screen lists.

#include "effects/scroll_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "endscreen/end_screen_script.h"

namespace {

// Copies the stored characters into a std::string so they can be sliced and compared.
std::string StoredScrollText() {
    return {storedScrollText.begin(), storedScrollText.end()};
}

// Splits "a, b, c" into its handles, each checked to be a clean handle.
std::vector<std::string> Handles(std::string_view list) {
    // Cuts at each comma followed by a space. For "a, b" the first find gives 1, so "a" is taken
    // and the search goes on from 3. The next find gives npos, and substr with npos - 3 runs to
    // the end, giving "b". An empty list yields one empty handle, which the first check below
    // rejects.
    std::vector<std::string> handles;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(", ", start);
        handles.emplace_back(list.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 2;
    }
    // Each handle must be non-empty, with no comma and no space at either end, so a doubled
    // separator or a stray space in the text fails here.
    for (const std::string& handle : handles) {
        EXPECT_FALSE(handle.empty());
        EXPECT_EQ(handle.find(','), std::string::npos) << handle;
        EXPECT_NE(handle.front(), ' ') << handle;
        EXPECT_NE(handle.back(), ' ') << handle;
    }
    return handles;
}

// Positions count from 1, as in the text's layout.
std::string_view At(std::string_view text, std::size_t first, std::size_t last) {
    // Example: At(text, 78, 86) is substr(77, 9), the nine characters of positions 78 to 86.
    return text.substr(first - 1, last - first + 1);
}

TEST(ScrollText, IsExactly255PrintableCharactersWithoutTrailingSpace) {
    const std::string text = StoredScrollText();
    ASSERT_EQ(text.size(), 255u);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The position is printed counting from 1, like the layout.
        EXPECT_TRUE(text[i] >= 32 && text[i] <= 121) << "position " << i + 1;
    }
    EXPECT_NE(text.back(), ' ');
}

TEST(ScrollText, FollowsItsLayout) {
    struct Segment {
        std::size_t first, last;
        std::string_view text;  // exact content; empty: spaces; "*N": N handles
    };
    // clang-format off
    const std::vector<Segment> layout = {
        {1, 8, "VELOX - "},
        {9, 56, "You can't fuck with the best, so give it a rest!"},
        {57, 67, ""},
        {68, 75, "founder:"},
        {76, 77, ""},
        {78, 86, "*1"},
        {87, 89, ""},
        {90, 104, "senior members:"},
        {105, 106, ""},
        {107, 136, "*3"},
        {137, 141, ""},
        {142, 150, "couriers:"},
        {151, 152, ""},
        {153, 255, "*8"},
    };
    // clang-format on
    const std::string text = StoredScrollText();
    // The segments run from 1 to 255 without gaps, so the text must be exactly that long for At to
    // reach all of them.
    ASSERT_EQ(text.size(), 255u);
    for (const Segment& segment : layout) {
        const std::string_view part = At(text, segment.first, segment.last);
        if (segment.text.empty()) {
            EXPECT_EQ(part, std::string(part.size(), ' ')) << "at " << segment.first;
        } else if (segment.text.front() == '*') {
            // Only the one digit after the star is read, so a count must stay below ten.
            const std::size_t count = static_cast<std::size_t>(segment.text[1] - '0');
            EXPECT_EQ(Handles(part).size(), count) << "at " << segment.first << ": " << part;
        } else {
            EXPECT_EQ(part, segment.text) << "at " << segment.first;
        }
    }
}

// The names on an end-screen line: the text between its separator dots, without spaces around.
std::vector<std::string> NamesOnEndScreenLine(int lineNumber) {
    int n = 0;
    std::string_view line;
    // Only Line steps are counted, so lineNumber is the line's place among the end screen's text
    // lines, counting from 1. If no line has that number, line stays empty and the result is a
    // single empty name.
    for (const EndStep& step : EndScreenScript) {
        if (step.kind == EndStepKind::Line && ++n == lineNumber) line = step.text;
    }
    std::vector<std::string> names;
    for (;;) {
        // Either of the two separator bytes ends a name; the last name runs to the end of the
        // line.
        const std::size_t separator = line.find_first_of("\xF9\xFA");
        std::string_view name = line.substr(0, separator);
        // For an all-space name find_first_not_of gives npos, and min then drops the whole name.
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        // For an empty name find_last_not_of gives npos, and npos + 1 wraps to 0, so nothing is
        // removed.
        name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
        names.emplace_back(name);
        if (separator == std::string_view::npos) break;
        // Skips the separator byte itself.
        line.remove_prefix(separator + 1);
    }
    return names;
}

TEST(ScrollText, NamesTheRosterOfTheEndScreen) {
    const std::string text = StoredScrollText();
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(Handles(At(text, 78, 86)), NamesOnEndScreenLine(28));
    EXPECT_EQ(Handles(At(text, 107, 136)), NamesOnEndScreenLine(34));

    // The couriers fill two end-screen lines, joined in order, and are compared with the single
    // scroll-text segment at positions 153 to 255.
    std::vector<std::string> couriers = NamesOnEndScreenLine(40);
    const std::vector<std::string> secondRow = NamesOnEndScreenLine(41);
    couriers.insert(couriers.end(), secondRow.begin(), secondRow.end());
    EXPECT_EQ(Handles(At(text, 153, 255)), couriers);
}

}  // namespace
