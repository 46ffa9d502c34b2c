// The run time's I/O layer: the DOS numbers of host failures, the pending error, and the
// run-time error report.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "pc/dos.h"
#include "pc/services.h"
#include "run_velox.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using pc::HostOperation;

TEST(DosErrorFromErrno, GivesTheNumberDosWouldGive) {
    struct Case {
        int host_error;
        HostOperation operation;
        std::uint16_t dos_error;
    };
    // The same errno can map to different DOS numbers depending on the operation: ENOENT gives 2
    // on delete but 3 on create, and EINVAL gives 101 on write or close but 5 on create or delete.
    const Case cases[] = {
        {ENOENT, HostOperation::Delete, 2},  {ENOENT, HostOperation::Create, 3},
        {ENOTDIR, HostOperation::Create, 3}, {ENAMETOOLONG, HostOperation::Create, 3},
        {EMFILE, HostOperation::Create, 4},  {ENFILE, HostOperation::Create, 4},
        {EACCES, HostOperation::Create, 5},  {EPERM, HostOperation::Delete, 5},
        {EISDIR, HostOperation::Create, 5},  {ELOOP, HostOperation::Create, 5},
        {ETXTBSY, HostOperation::Create, 5}, {EBUSY, HostOperation::Delete, 5},
        {ENXIO, HostOperation::Create, 5},   {ENODEV, HostOperation::Create, 5},
        {EBADF, HostOperation::Write, 6},    {EBADF, HostOperation::Close, 6},
        {ENOMEM, HostOperation::Create, 8},  {ENOSPC, HostOperation::Write, 101},
        {ENOSPC, HostOperation::Close, 101}, {EDQUOT, HostOperation::Write, 101},
        {EFBIG, HostOperation::Write, 101},  {EROFS, HostOperation::Create, 150},
        {EROFS, HostOperation::Delete, 150}, {ENXIO, HostOperation::Write, 152},
        {ENODEV, HostOperation::Write, 152}, {EIO, HostOperation::Write, 160},
        {EPIPE, HostOperation::Write, 160},  {ECONNRESET, HostOperation::Write, 160},
        {EINVAL, HostOperation::Write, 101}, {EINVAL, HostOperation::Close, 101},
        {EINVAL, HostOperation::Create, 5},  {EINVAL, HostOperation::Delete, 5},
    };
    for (const Case& c : cases) {
        // The failure message names the errno, its text and the operation's numeric value, so a
        // failing row can be found in the table.
        EXPECT_EQ(pc::DosErrorFromErrno(c.host_error, c.operation), c.dos_error)
            << "errno " << c.host_error << " (" << std::strerror(c.host_error) << "), operation "
            << static_cast<int>(c.operation);
    }
}

TEST(RunErrorReport, ShowsThreeDigitsAndTheAddressInUpperCaseHex) {
    struct Case {
        std::uint16_t error, segment, offset;
        const char* report;
    };
    // The error number is zero-padded to three decimal digits, and segment and offset to four
    // upper-case hex digits each, joined by a colon and ended with a period.
    const Case cases[] = {
        {2, 0x1000, 0x0D6E, "Runtime error 002 at 1000:0D6E."},
        {6, 0x0000, 0x0000, "Runtime error 006 at 0000:0000."},
        {101, 0x1A2B, 0xC3D4, "Runtime error 101 at 1A2B:C3D4."},
        {203, 0xFFFF, 0x00AB, "Runtime error 203 at FFFF:00AB."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::Dos::RunErrorReport(c.error, c.segment, c.offset), c.report);
    }
}

// Runs each test with a scratch directory as the current one, so the file operations' relative
// names land there. dir_ is constructed before the body changes directory, and the destructor body
// restores the old directory before dir_ is destroyed.
class PendingIoError : public ::testing::Test {
protected:
    PendingIoError() : saved_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~PendingIoError() override { fs::current_path(saved_); }

    ScratchDir dir_;
    fs::path saved_;
    TestMachine tm;
};

TEST_F(PendingIoError, SkipsTextOutputButNotFileOperationsAndKeepsTheLastFailure) {
    // ENOSPC on a text write becomes pending error 101, and no write reaches the console.
    tm.console.fail_with = ENOSPC;
    pc::WriteText("first");
    EXPECT_EQ(pc::IoPending(), 101);
    EXPECT_EQ(tm.console.writes, 0);

    // The device works again, but nothing more is written while the error is pending.
    tm.console.fail_with = 0;
    pc::WriteText("second");
    EXPECT_EQ(tm.console.output, "");

    // File operations still run: this one succeeds and leaves the error as it is ...
    const int handle = pc::FileCreate("OK.TMP");
    ASSERT_NE(handle, pc::Dos::kNoHandle);
    pc::FileClose(handle);
    EXPECT_TRUE(fs::exists(dir_.path() / "OK.TMP"));
    EXPECT_EQ(pc::IoPending(), 101);
    pc::FileErase("OK.TMP");
    EXPECT_FALSE(fs::exists(dir_.path() / "OK.TMP"));

    // ... and a failing one replaces it with its own number.
    pc::FileErase("MISSING.TMP");
    EXPECT_EQ(pc::IoPending(), 2);
}

TEST_F(PendingIoError, RedirectedOutputFailsOnlyWhenTheBufferGoesOut) {
    // A console that is not a device buffers text. One character short of kTextBufferSize stays in
    // the buffer without a failure; the one more character that fills it sends the buffer out,
    // which meets EBADF and leaves pending error 6.
    tm.console.is_device = false;
    tm.console.fail_with = EBADF;
    pc::WriteText(std::string(pc::Dos::kTextBufferSize - 1, 'x'));
    EXPECT_EQ(pc::IoPending(), 0);
    pc::WriteText("y");
    EXPECT_EQ(pc::IoPending(), 6);
}

}  // namespace
