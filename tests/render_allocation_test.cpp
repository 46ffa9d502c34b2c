// The audio callback should not allocate: once playback has started, rendering asks the
// heap for nothing while the song plays through. The one exception is libopenmpt's own
// loop detection, which rebuilds a small table of visited rows each time the song starts
// over (every 23 seconds here); it is held to a few blocks per loop. Every operator new of
// this test binary is counted while a thread has counting switched on.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "crt_test_pictures.h"
#include "current_directory.h"
#include "host/monitor/crt_renderer.h"
#include "music/embedded_module.h"
#include "pc/player_kit.h"
#include "run_velox.h"

namespace {
// Both are thread_local, so only allocations made on the thread that switched counting on are
// counted, and the other threads of the test binary leave the count alone.
thread_local bool counting = false;
thread_local long allocations = 0;

// The call is counted before the block is sought, so a failed allocation also counts. A size of 0
// is raised to 1 so that malloc gives a real block rather than a null that would throw.
// aligned_alloc is given a multiple of the alignment: 40 bytes at 64 becomes (40 + 63) / 64 × 64 =
// 64.
void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
    if (counting) ++allocations;
    if (size == 0) size = 1;
    void* block =
        alignment <= alignof(std::max_align_t)
            ? std::malloc(size)
            : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// Serves the nothrow forms, turning the bad_alloc of a failed allocation into a null return.
void* AllocateOrNull(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

// Every form of operator new and delete, so that all of them pair malloc with free.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, std::size_t(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, std::size_t(alignment));
}
// Every delete, sized or aligned, ends in free, which releases blocks from both malloc and
// aligned_alloc; the size and alignment arguments are not needed.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

// Passed to ConnectOutput, and also used to turn seconds of song into a count of rendered floats.
constexpr int kRate_hz = 48'000;
constexpr double kSongLength_s = 23.04;

class RenderAllocationTest : public testing::TestWithParam<int> {
protected:
    // The module is written into the scratch directory, which in_scratch_ has already made
    // current, so Start can open it by its bare name. A nonzero result from Start stops the test
    // in SetUp.
    void SetUp() override {
        std::ofstream song(scratch_.path() / "SONG.MOD", std::ios::binary);
        song.write(reinterpret_cast<const char*>(EmbeddedModule.data()), EmbeddedModule.size());
        song.close();
        kit_.ConnectOutput(kRate_hz);
        kit_.Init();
        ASSERT_EQ(kit_.Start(std::int16_t(GetParam()), 10'000, 0, 4, "SONG.MOD"), 0);
    }

    // Allocations made while rendering from `from_s` to `to_s` of the song.
    long AllocationsBetween(double from_s, double to_s) {
        // The chunk is made before counting starts, so its own allocation is not counted, and it
        // is reused for every render.
        std::vector<float> chunk(1024);
        while (rendered_ < std::size_t(from_s * kRate_hz)) Render(chunk);
        counting = true;
        allocations = 0;
        while (rendered_ < std::size_t(to_s * kRate_hz)) Render(chunk);
        counting = false;
        return allocations;
    }

    // The count assumes each Render fills the whole chunk.
    void Render(std::vector<float>& chunk) {
        kit_.Render(chunk);
        rendered_ += chunk.size();
    }

    ScratchDir scratch_;
    CurrentDirectory in_scratch_{scratch_.path()};
    pc::PlayerKit kit_;
    std::size_t rendered_ = 0;
};

// Windows from 0 to 22.54 s and from 23.54 to 45.58 s keep clear of the loop point, where
// libopenmpt rebuilds its table.
TEST_P(RenderAllocationTest, AllocatesNothingWhileTheSongPlaysThrough) {
    EXPECT_EQ(AllocationsBetween(0.0, kSongLength_s - 0.5), 0);
    EXPECT_EQ(AllocationsBetween(kSongLength_s + 0.5, 2 * kSongLength_s - 0.5), 0);
}

TEST_P(RenderAllocationTest, AllocatesOnlyAFewBlocksWhereTheSongStartsOver) {
    // The one second from 22.54 to 23.54 s holds the loop point at 23.04 s.
    const long at_loop = AllocationsBetween(kSongLength_s - 0.5, kSongLength_s + 0.5);
    EXPECT_LE(at_loop, 4);
}

// Checks the counter itself: one new int must count once. The volatile pointer keeps the new and
// delete from being optimised away.
TEST(AllocationCountTest, CountsWhatItShould) {
    counting = true;
    allocations = 0;
    int* volatile block = new int(1);
    delete block;
    counting = false;
    EXPECT_EQ(allocations, 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RenderAllocationTest,
                         testing::Values(pc::kDeviceSoundBlaster, pc::kDevicePcSpeaker),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == pc::kDeviceSoundBlaster
                                                    ? "SoundBlaster"
                                                    : "PcSpeaker");
                         });

// The CRT model draws each frame of a video or a window without the heap: Configure builds
// all it needs once.
TEST(AllocationCountTest, TheCrtModelDrawsFramesWithoutTheHeap) {
    // Each picture is drawn at three widths with a 4:3 height, such as 1600 by 1200. A first
    // uncounted Configure and Render builds whatever they need; then two counted frames, with
    // Configure at the same sizes, must allocate nothing.
    const RgbPicture pictures[] = {TitleScreenPicture(), TextScreenPicture()};
    for (const RgbPicture& picture : pictures) {
        for (const int width : {1200, 1600, 3200}) {
            const int height = width * 3 / 4;
            host::CrtRenderer renderer;
            renderer.Configure(picture.width, picture.height, width, height);
            std::vector<std::uint8_t> target(std::size_t(width) * height * 3);
            renderer.Render(picture.pixels.data(), picture.Pitch(), target.data(),
                            std::size_t(width) * 3);
            counting = true;
            allocations = 0;
            for (int frame = 0; frame < 2; ++frame) {
                renderer.Configure(picture.width, picture.height, width, height);
                renderer.Render(picture.pixels.data(), picture.Pitch(), target.data(),
                                std::size_t(width) * 3);
            }
            counting = false;
            EXPECT_EQ(allocations, 0) << picture.width << " wide at " << width;
        }
    }
}

}  // namespace
