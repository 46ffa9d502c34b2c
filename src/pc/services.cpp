/*
 * Hands each service on to the machine that exists when it is called. Most services call Contact
 * first, so pending keyboard interrupts run and a requested break ends the program before the
 * service acts. Port access, key waits, tick reads, memory requests, halts, run errors and
 * announcements go straight to the machine. FileEraseOnExit makes no contact at all.
 */
#include "pc/services.h"

#include <string>

namespace pc {

namespace {
// The machine is looked up on every call, so each service addresses whichever machine is current
// at that moment.
Machine& M() {
    return Machine::Current();
}
}  // namespace

void PortOut(std::uint16_t port, std::uint8_t value) {
    M().PortOut(port, value);
}
std::uint8_t PortIn(std::uint16_t port) {
    return M().PortIn(port);
}

VideoMemory& VideoRam() {
    return M().vga().Memory();
}

void BiosSetVideoMode(std::uint8_t mode) {
    M().Contact();
    M().vga().SetMode(mode);
}

std::uint16_t BiosWaitKey() {
    return M().BiosWaitKey();
}
std::uint32_t BiosTickCount() {
    return M().BiosTickCount();
}

// The number is ignored: every printer port reads as 0 ("none"), matching PlayerKit::Init, which
// offers no parallel-port devices.
std::uint16_t BiosPrinterPort(int) {
    M().Contact();
    return 0;  // a modern machine has no parallel port the program could drive
}

// ROM is read like any memory: no bus cycle the machine needs to see.
const std::array<std::uint8_t, kRomFontSize>& BiosFont() {
    return RomFont;
}

InterruptHandler DosGetVector(std::uint8_t number) {
    M().Contact();
    return M().GetVector(number);
}

void DosSetVector(std::uint8_t number, InterruptHandler handler) {
    M().Contact();
    M().SetVector(number, handler);
}

std::uint16_t IoPending() {
    return M().dos().PendingIoError();
}

void WriteText(std::string_view bytes) {
    M().Contact();
    M().dos().WriteText(bytes);
}

int FileCreate(std::string_view dos_name) {
    M().Contact();
    return M().dos().CreateFile(dos_name);
}

int FileCreateTemporary(std::string_view dos_name) {
    M().Contact();
    return M().dos().CreateTemporaryFile(dos_name);
}

void FileWrite(int handle, std::span<const std::uint8_t> bytes) {
    M().Contact();
    M().dos().WriteFile(handle, bytes);
}

void FileClose(int handle) {
    M().Contact();
    M().dos().CloseFile(handle);
}

void FileErase(std::string_view dos_name) {
    M().Contact();
    M().dos().DeleteFile(dos_name);
}

// Skips Contact, so no keyboard handler and no break can run during clean-up at exit, as
// services.h promises for this call.
void FileEraseOnExit(std::string_view dos_name) noexcept {
    M().dos().DeleteFileOnExit(dos_name);
}

void PlayerInit() {
    M().Contact();
    M().player().Init();
}

void PlayerSetVolumes(std::uint16_t channel1, std::uint16_t channel2, std::uint16_t channel3,
                      std::uint16_t channel4) {
    M().Contact();
    M().player().SetVolumes(channel1, channel2, channel3, channel4);
}

// If Contact ends the program on a break, Start never runs and `status` keeps whatever the caller
// had in it.
void PlayerStart(std::int16_t& status, std::int16_t device, std::uint16_t mixing_rate_hz,
                 std::int16_t effect_option, std::int16_t end_mode, std::string_view file_name) {
    M().Contact();
    status = M().player().Start(device, mixing_rate_hz, effect_option, end_mode, file_name);
}

void PlayerStop() {
    M().Contact();
    M().player().Stop();
}

// A failed allocation never reaches the caller: RunError is [[noreturn]] and reports a heap
// overflow at the caller's address.
void* GetMem(std::size_t size, CodeAddress caller) {
    void* block = M().heap().Allocate(size);
    if (block == nullptr) RunError(dos_error::kHeapOverflow, caller);
    return block;
}

void Halt(int exit_code) {
    M().dos().Terminate(exit_code);
}

void RunError(std::uint16_t error, CodeAddress where) {
    M().dos().RunError(error, where.segment, where.offset);
}

void Announce(ProbePoint point, int n) {
    M().Announce(point, n);
}

}  // namespace pc
