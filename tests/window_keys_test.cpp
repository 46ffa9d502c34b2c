// The window's own keys: Alt+Enter and F11 toggle fullscreen and never reach the PC, neither
// pressed nor released, while every other key (Alt alone included) reaches it in order.

#include "host/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::KeyStroke;
using host::WindowKeys;

// A key event as the window gets it.
struct Event {
    // The key's SDL scancode, passed to WindowKeys::Take as its first argument.
    SDL_Scancode position;
    // True for the key's release; Take gets it as its second argument.
    bool released = false;
    // Set for the auto-repeats SDL sends while a key is held; the cases expect a repeat of an
    // Enter that belongs to Alt+Enter to bring no further toggle.
    bool repeat = false;
};

// Down, Repeat and Up build the events fed in; Make and Break below build the strokes the PC is
// expected to get.
Event Down(SDL_Scancode position) {
    return {position, false, false};
}
Event Repeat(SDL_Scancode position) {
    return {position, false, true};
}
Event Up(SDL_Scancode position) {
    return {position, true, false};
}
// A KeyStroke holds the position and whether it is a release; Make is the press, Break the
// release.
KeyStroke Make(SDL_Scancode position) {
    return {position, false};
}
KeyStroke Break(SDL_Scancode position) {
    return {position, true};
}

// Both Alt keys count, as the AltGrWithKeypadEnter case expects with the keypad's Enter too.
constexpr SDL_Scancode kAlt = SDL_SCANCODE_LALT;
constexpr SDL_Scancode kAltGr = SDL_SCANCODE_RALT;
constexpr SDL_Scancode kEnter = SDL_SCANCODE_RETURN;
constexpr SDL_Scancode kKeypadEnter = SDL_SCANCODE_KP_ENTER;
constexpr SDL_Scancode kF11 = SDL_SCANCODE_F11;
constexpr SDL_Scancode kX = SDL_SCANCODE_X;

// The events are fed in order; toggles is how many Outcomes ask for fullscreen to toggle, and
// to_pc is every stroke passed on, in order.
struct KeysCase {
    const char* name;
    std::vector<Event> events;
    int toggles;
    std::vector<KeyStroke> to_pc;
    friend void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }
};

class WindowKeysCase : public testing::TestWithParam<KeysCase> {};

// One WindowKeys takes all the events, so what it remembers of held keys carries from one event to
// the next.
TEST_P(WindowKeysCase, TogglesAndPassesOnWhatThePcShouldSee) {
    WindowKeys keys;
    int toggles = 0;
    std::vector<KeyStroke> to_pc;
    for (const Event& event : GetParam().events) {
        // One event may pass on several strokes: in AltWithAnotherKeyGoesFirst, X going down is
        // expected to give Make(kAlt) then Make(kX), the held Alt reaching the PC only then.
        const WindowKeys::Outcome outcome = keys.Take(event.position, event.released, event.repeat);
        toggles += outcome.toggle_fullscreen ? 1 : 0;
        to_pc.insert(to_pc.end(), outcome.to_pc.begin(), outcome.to_pc.end());
    }
    EXPECT_EQ(toggles, GetParam().toggles);
    // The counts must match before the strokes are compared one by one, so the indexing below
    // stays within both vectors.
    ASSERT_EQ(to_pc.size(), GetParam().to_pc.size());
    for (std::size_t i = 0; i < to_pc.size(); ++i) {
        EXPECT_EQ(to_pc[i].position, GetParam().to_pc[i].position) << "stroke " << i;
        EXPECT_EQ(to_pc[i].released, GetParam().to_pc[i].released) << "stroke " << i;
    }
}

// Each case is named after its name field, which PrintTo also prints.
INSTANTIATE_TEST_SUITE_P(
    WindowKeys, WindowKeysCase,
    testing::Values(
        KeysCase{"AltEnter", {Down(kAlt), Down(kEnter), Up(kEnter), Up(kAlt)}, 1, {}},
        KeysCase{
            "AltEnterLettingGoOfAltFirst", {Down(kAlt), Down(kEnter), Up(kAlt), Up(kEnter)}, 1, {}},
        KeysCase{"AltGrWithKeypadEnter",
                 {Down(kAltGr), Down(kKeypadEnter), Up(kKeypadEnter), Up(kAltGr)},
                 1,
                 {}},
        KeysCase{"AltEnterHeldRepeatsNoToggle",
                 {Down(kAlt), Repeat(kAlt), Down(kEnter), Repeat(kEnter), Repeat(kEnter),
                  Up(kEnter), Up(kAlt)},
                 1,
                 {}},
        KeysCase{"AltHeldEnterTwice",
                 {Down(kAlt), Down(kEnter), Up(kEnter), Down(kEnter), Up(kEnter), Up(kAlt)},
                 2,
                 {}},
        KeysCase{"F11", {Down(kF11), Repeat(kF11), Up(kF11), Down(kF11), Up(kF11)}, 2, {}},
        KeysCase{"AltAloneIsATapOnItsRelease",
                 {Down(kAlt), Repeat(kAlt), Up(kAlt)},
                 0,
                 {Make(kAlt), Break(kAlt)}},
        KeysCase{"AltWithAnotherKeyGoesFirst",
                 {Down(kAlt), Down(kX), Repeat(kAlt), Up(kX), Up(kAlt)},
                 0,
                 {Make(kAlt), Make(kX), Make(kAlt), Break(kX), Break(kAlt)}},
        KeysCase{"EnterAlone",
                 {Down(kEnter), Repeat(kEnter), Up(kEnter)},
                 0,
                 {Make(kEnter), Make(kEnter), Break(kEnter)}},
        // Enter was down before Alt: its repeats stay the PC's (Alt going first), and so does
        // its release.
        KeysCase{"EnterHeldBeforeAlt",
                 {Down(kEnter), Down(kAlt), Repeat(kEnter), Up(kEnter), Up(kAlt)},
                 0,
                 {Make(kEnter), Make(kAlt), Make(kEnter), Break(kEnter), Break(kAlt)}},
        // Alt already sent with another key: Enter still toggles, Alt's release still reaches
        // the PC that saw it go down.
        KeysCase{"AltSentThenEnter",
                 {Down(kAlt), Down(kX), Up(kX), Down(kEnter), Up(kEnter), Up(kAlt)},
                 1,
                 {Make(kAlt), Make(kX), Break(kX), Break(kAlt)}},
        KeysCase{"OtherKeysUntouched",
                 {Down(kX), Up(kX), Down(SDL_SCANCODE_F10), Up(SDL_SCANCODE_F10)},
                 0,
                 {Make(kX), Break(kX), Make(SDL_SCANCODE_F10), Break(SDL_SCANCODE_F10)}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

}  // namespace
