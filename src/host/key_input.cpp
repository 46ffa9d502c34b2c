#include "host/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "pc/keyboard.h"

namespace host {

namespace {

constexpr int kPollInterval_ms = 20;
constexpr int kIdlePoll_ms = 50;  // only how soon the thread notices its end
constexpr std::uint8_t kSpaceKey = 0x39;
constexpr std::uint8_t kEnterKey = 0x1C;
constexpr std::uint8_t kNKey = 0x31;

std::int64_t SteadyNow_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Readable(int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, timeout_ms) > 0;
}

}  // namespace

std::optional<std::uint8_t> ScanCodeForCharacter(char character) {
    if (character == '\n') return kEnterKey;
    if (character >= 1 && character <= 26 && character != '\t' && character != '\b' &&
        character != '\r') {
        character = static_cast<char>('a' + character - 1);  // Ctrl with a letter
    }
    for (std::uint8_t code = 1; code <= pc::kUsLayoutLastCode; ++code) {
        if (pc::kUsLayoutPlain[code] == character || pc::kUsLayoutShifted[code] == character) {
            if (character != 0) return code;
        }
    }
    return std::nullopt;
}

KeyInput::KeyInput(pc::Machine& machine, bool input_is_terminal) : machine_(machine) {
    thread_ = std::thread([this, input_is_terminal] {
        if (input_is_terminal) {
            ReadTerminal();
        } else {
            AnswerKeyWaits();
        }
    });
}

KeyInput::~KeyInput() {
    stop_.store(true);
    thread_.join();
}

void KeyInput::ReadTerminal() {
    std::optional<std::uint8_t> held;
    std::int64_t release_at = 0;
    while (!stop_.load()) {
        if (Readable(kPollInterval_ms)) {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) != 1) {
                // The terminal went away: nothing more to read.
                while (!stop_.load()) ::usleep(kPollInterval_ms * 1000);
                break;
            }
            const std::uint8_t code = ScanCodeForCharacter(byte).value_or(kSpaceKey);
            if (held && *held != code) machine_.SendKey(*held | pc::kBreakBit);
            if (machine_.WaitingForKey()) {
                // A key the program waits for (the sound prompt) is struck: it comes up as
                // soon as the program has read it, long before the intro counts keys.
                held.reset();
                machine_.StrikeKey(code);
                continue;
            }
            held = code;
            machine_.SendKey(code);  // a press, or the typematic repeat of a held key
            release_at = SteadyNow_ns() + kReleaseAfter_ns;
        }
        if (held && SteadyNow_ns() >= release_at) {
            machine_.SendKey(*held | pc::kBreakBit);
            held.reset();
        }
    }
}

void KeyInput::AnswerKeyWaits() {
    bool at_end = false;
    std::uint64_t answered = 0;  // each key wait of the program gets one key
    while (!stop_.load()) {
        const std::uint64_t wait =
            machine_.AwaitKeyWait(answered, std::chrono::milliseconds(kIdlePoll_ms));
        if (wait == 0) continue;
        std::uint8_t code = kNKey;
        if (!at_end) {
            if (!Readable(kPollInterval_ms)) continue;
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) == 1) {
                code = ScanCodeForCharacter(byte).value_or(kSpaceKey);
            } else {
                at_end = true;
            }
        }
        answered = wait;
        // Released as soon as the program has read which key it was; a program that never
        // looks gets the release after a while.
        machine_.StrikeKey(code);
        for (int i = 0; i < 50 && !stop_.load() && machine_.keyboard().StrikePending(); ++i) {
            ::usleep(kPollInterval_ms * 1000 / 4);
        }
        machine_.ReleaseStruckKey();
    }
}

}  // namespace host
