#include "host/key_input.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "pc/keyboard.h"

namespace host {

namespace {

constexpr int kPollInterval_ms = 20;
// Only a safety net: the destructor cancels the wait for a key wait at once.
constexpr int kIdlePoll_ms = 10'000;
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

// Waits until standard input has a byte, `wake_fd` is signalled or `timeout_ms` passes
// (-1: no limit). True when standard input is readable.
bool ReadableOrWoken(int wake_fd, int timeout_ms) {
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int watched = wake_fd >= 0 ? 2 : 1;
    return ::poll(fds, nfds_t(watched), timeout_ms) > 0 &&
           (fds[0].revents & (POLLIN | POLLHUP)) != 0;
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

KeyInput::KeyInput(pc::Machine& machine, bool input_is_terminal, bool end_of_input_answers)
    : machine_(machine) {
    if (input_is_terminal) wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    try {
        thread_ = std::thread([this, input_is_terminal, end_of_input_answers] {
            if (input_is_terminal) ReadTerminal();
            AnswerKeyWaits(input_is_terminal, end_of_input_answers);
        });
    } catch (...) {
        if (wake_fd_ >= 0) ::close(wake_fd_);
        throw;
    }
}

KeyInput::~KeyInput() {
    stop_.store(true);
    machine_.CancelKeyWaitWatch();
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
    }
    thread_.join();
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void KeyInput::ReadTerminal() {
    constexpr int kNoKey = -1;
    int held = kNoKey;  // the make code of the key held down
    std::int64_t release_at = 0;
    while (!stop_.load()) {
        // Asleep until a key comes or a held key is due for release: a terminal gives no
        // other news. Without an eventfd, look every so often for the end.
        int timeout_ms = wake_fd_ >= 0 ? -1 : kPollInterval_ms;
        if (held != kNoKey) {
            const std::int64_t left_ns = std::max<std::int64_t>(release_at - SteadyNow_ns(), 0);
            timeout_ms = int((left_ns + 999'999) / 1'000'000);
        }
        if (ReadableOrWoken(wake_fd_, timeout_ms) && !stop_.load()) {
            char byte = 0;
            const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n != 1) {
                // The terminal went away (end of input, or a hang-up): nothing more will come.
                if (held != kNoKey) machine_.SendKey(std::uint8_t(held) | pc::kBreakBit);
                return;
            }
            const std::uint8_t code = ScanCodeForCharacter(byte).value_or(kSpaceKey);
            if (held != kNoKey && held != code)
                machine_.SendKey(std::uint8_t(held) | pc::kBreakBit);
            if (machine_.WaitingForKey()) {
                // A key the program waits for (the sound prompt) is struck: it comes up as
                // soon as the program has read it, long before the intro counts keys.
                held = kNoKey;
                machine_.StrikeKey(code);
                continue;
            }
            held = code;
            machine_.SendKey(code);  // a press, or the typematic repeat of a held key
            release_at = SteadyNow_ns() + kReleaseAfter_ns;
        }
        if (held != kNoKey && SteadyNow_ns() >= release_at) {
            machine_.SendKey(std::uint8_t(held) | pc::kBreakBit);
            held = kNoKey;
        }
    }
}

void KeyInput::AnswerKeyWaits(bool at_end, bool end_of_input_answers) {
    if (at_end && !end_of_input_answers) return;
    std::uint64_t answered = 0;  // each key wait of the program gets one key
    while (!stop_.load()) {
        const std::uint64_t wait =
            machine_.AwaitKeyWait(answered, std::chrono::milliseconds(kIdlePoll_ms), stop_);
        if (wait == 0) continue;
        std::uint8_t code = kNKey;
        if (!at_end) {
            if (!Readable(kPollInterval_ms)) continue;
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) == 1) {
                code = ScanCodeForCharacter(byte).value_or(kSpaceKey);
            } else if (!end_of_input_answers) {
                return;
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
