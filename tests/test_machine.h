#pragma once
// A PC for tests: virtual clock, a console that keeps what is written to it, and a bus log.

#include <cerrno>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/machine.h"

class RecordingConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t> bytes) override {
        if (fail_with != 0) return fail_with;
        output.append(bytes.begin(), bytes.end());
        ++writes;
        return 0;
    }
    bool StandardOutputIsDevice() const override { return is_device; }
    void WriteDirect(std::string_view text) override { direct.append(text); }

    std::string output;
    std::string direct;
    int writes = 0;
    int fail_with = 0;  // an errno every write fails with
    bool is_device = true;
};

struct TestMachine {
    explicit TestMachine(std::size_t heap_size = pc::Heap::kDefaultSize,
                         double switch_on_time_of_day_s = pc::VirtualClock::kNoon_s)
        : clock(switch_on_time_of_day_s), machine(clock, console, heap_size) {}
    // Sends the bytes as the keyboard would and lets the program see them.
    void Type(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) machine.SendKey(byte);
        machine.Contact();
    }

    pc::VirtualClock clock;
    RecordingConsole console;
    pc::Machine machine;
};
