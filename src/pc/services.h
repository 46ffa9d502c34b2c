#pragma once
// What the program can ask of its PC: port I/O, video memory, the BIOS, DOS and the run
// time. These are the only doors from the program into the machine.

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/machine.h"
#include "pc/rom_font.h"

namespace pc {

// A code address as the run-time error report shows it (segment:offset).
struct CodeAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

// Ports.
void PortOut(std::uint16_t port, std::uint8_t value);
std::uint8_t PortIn(std::uint16_t port);

// Video memory at segment A000h.
VideoMemory& VideoRam();

// BIOS.
void BiosSetVideoMode(std::uint8_t mode);   // int 10h, function 00h
std::uint16_t BiosWaitKey();                // int 16h, function 00h
std::uint32_t BiosTickCount();              // 0040:006Ch
std::uint16_t BiosPrinterPort(int number);  // 0040:0008h + 2 (number - 1); 0 = none
// The 8x8 font in ROM: the 1,024 bytes from F000h:FA6Eh on (see rom_font.h for the layout).
const std::array<std::uint8_t, kRomFontSize>& BiosFont();

// DOS.
InterruptHandler DosGetVector(std::uint8_t number);                // int 21h, 35h
void DosSetVector(std::uint8_t number, InterruptHandler handler);  // int 21h, 25h

// The run time.
std::uint16_t IoPending();                  // the pending I/O error, 0 if none
void WriteText(std::string_view bytes);     // one output statement to standard output
int FileCreate(std::string_view dos_name);  // Rewrite
// Rewrite, for a file the program erases again before it ends: however the process ends
// before that, the file does not stay behind.
int FileCreateTemporary(std::string_view dos_name);
void FileWrite(int handle, std::span<const std::uint8_t> bytes);  // BlockWrite
void FileClose(int handle);                                       // Close
void FileErase(std::string_view dos_name);                        // Erase
// Erase, for the clean-up a destructor does while the program ends: it takes no interrupt
// and no break, throws nothing, and leaves the pending I/O error as it is.
void FileEraseOnExit(std::string_view dos_name) noexcept;
void* GetMem(std::size_t size, CodeAddress caller);  // heap overflow ends the program
[[noreturn]] void Halt(int exit_code);
[[noreturn]] void RunError(std::uint16_t error, CodeAddress where);

// The module player kit (see player_kit.h).
void PlayerInit();
void PlayerSetVolumes(std::uint16_t channel1, std::uint16_t channel2, std::uint16_t channel3,
                      std::uint16_t channel4);
void PlayerStart(std::int16_t& status, std::int16_t device, std::uint16_t mixing_rate_hz,
                 std::int16_t effect_option, std::int16_t end_mode, std::string_view file_name);
void PlayerStop();

// The diagnostic channel (see probe.h).
void Announce(ProbePoint point, int n);

}  // namespace pc
