#pragma once
// DOS and the language run time on top of it, as far as the program uses them: standard
// output, a few file services, and termination. Every file operation and every text output
// goes through one I/O layer that remembers the number of its last failure as a pending
// error; nothing clears it, and while it is set text output is skipped (files still work).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/temporary_files.h"

namespace pc {

class AnsiConsole;

// What the host offers DOS: its standard output and the console.
class Console {
public:
    virtual ~Console() = default;
    // Writes to standard output (handle 1). Returns 0, or the host's errno on failure.
    virtual int WriteStandardOutput(std::span<const std::uint8_t> bytes) = 0;
    // True when standard output is a character device (a terminal), not a file or pipe.
    virtual bool StandardOutputIsDevice() const = 0;
    // Direct console output, which redirection does not reach: the run-time error report.
    virtual void WriteDirect(std::string_view text) = 0;
};

// How the program ends: thrown from the termination service and caught where the program
// was started, so every resource on the way out is released by its owner.
struct ProgramEnd {
    int exit_code;
};

// Error numbers the run time reports.
namespace dos_error {
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kNotEnoughMemory = 8;
constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kHeapOverflow = 203;
// Critical errors come back as 150 plus the device error code.
constexpr std::uint16_t kWriteProtected = 150;
constexpr std::uint16_t kDriveNotReady = 152;
constexpr std::uint16_t kDeviceWriteFault = 160;
}  // namespace dos_error

enum class HostOperation { Create, Write, Close, Delete };
// The DOS error number the run time would report for a host errno (the table is in
// README.md). Critical errors (write-protected, not ready, write fault) come back as 150 plus
// the device error code, as DOS gives them when interrupt 24h fails the call.
std::uint16_t DosErrorFromErrno(int error, HostOperation operation);

// A file name of the PC (code page 437 bytes) as the host's UTF-8 name.
std::string HostFileName(std::string_view dos_name);

class Dos {
public:
    static constexpr std::size_t kTextBufferSize = 128;
    static constexpr int kNoHandle = -1;

    explicit Dos(Console* console) : console_(console) {}
    ~Dos();

    // The PC's own screen: what the program writes to standard output shows there as on the
    // monitor, whether or not the host has sent standard output elsewhere as well.
    void AttachScreen(AnsiConsole* screen) { screen_ = screen; }

    std::uint16_t PendingIoError() const { return pending_error_; }

    // One text output statement to standard output. To a device it is passed on at once;
    // to a file or pipe it goes through the run time's 128-byte buffer.
    void WriteText(std::string_view bytes);
    void FlushText();

    // Create (or truncate) a file in the current directory. The name is code page 437.
    // Only a regular file is ever written: a symbolic link, directory or device under the
    // name fails with access denied, so nothing planted there is followed.
    int CreateFile(std::string_view dos_name);
    // CreateFile for a file the program erases again before it ends (its temporary module
    // file). To the program it is a file of that name, with DOS's errors: a folder that
    // takes no new file (read-only, missing) fails the create as it would, a full disk the
    // write. On the host it is the program's own: created in the name's folder without a
    // name (O_TMPFILE), or where the file system cannot do that under a hidden name no one
    // else uses (listed with the temporary files, so that a forced end erases it); so
    // whatever has the DOS name on the host (a user's file, a link) is never opened,
    // emptied or removed, two runs in one folder never meet, and where the file has no name
    // no end of the process, however sudden, leaves it behind. It lives until the program
    // erases it by name or this Dos goes.
    int CreateTemporaryFile(std::string_view dos_name);
    // Opens a file for reading as DOS would (the program's own file of that name first,
    // else the host's file, only a regular one, never through a symbolic link): a host
    // descriptor the caller closes, or -1.
    int OpenForReading(std::string_view dos_name) const;
    void WriteFile(int handle, std::span<const std::uint8_t> bytes);
    void CloseFile(int handle);
    // A name the program created with CreateTemporaryFile() erases only its own file: what
    // the host has under that name is never touched (with no file of its own, the erase
    // fails as DOS's would: file not found, or write-protected on a read-only disk).
    void DeleteFile(std::string_view dos_name);
    // Erases a file CreateTemporaryFile() made, for the clean-up a destructor does while the
    // program ends: no error is kept, nothing is thrown, and no host file is touched.
    void DeleteFileOnExit(std::string_view dos_name) noexcept;

    // Ends the program: standard output is flushed, the run-time error report (if any) is
    // written to the console, and the exit code goes to the host.
    [[noreturn]] void Terminate(int exit_code);
    [[noreturn]] void RunError(std::uint16_t error, std::uint16_t segment, std::uint16_t offset);

    static std::string RunErrorReport(std::uint16_t error, std::uint16_t segment,
                                      std::uint16_t offset);

private:
    void Fail(std::uint16_t error) { pending_error_ = error; }
    // Closes the program's own file of that name; false if it has none.
    bool ForgetOwnFile(const std::string& host_name) noexcept;

    // A file CreateTemporaryFile() made: its DOS name as the host spells it, the descriptor
    // that keeps it in existence, and its hidden host name where it has one.
    struct OwnFile {
        std::string host_name;
        int fd;
        std::string hidden_name;
        TemporaryFileListing listing;
    };
    static OwnFile CreateOwnFile(const std::string& host_name);
    // Closes the file, and erases its hidden name if it has one.
    static void Forget(OwnFile& file) noexcept;

    Console* console_;
    AnsiConsole* screen_ = nullptr;
    std::uint16_t pending_error_ = 0;
    std::string text_buffer_;
    std::vector<OwnFile> own_files_;
    // Every name CreateTemporaryFile() was given: never erased on the host.
    std::vector<std::string> temporary_names_;
};

}  // namespace pc
