// The floor under velox's memory: a program that does nothing but load the intro's song with
// libopenmpt and play ten seconds of it at the kit's mixing rate, then reports its peak
// resident set. Whatever velox needs beyond this is its own.

#include <sys/resource.h>

#include <cstdio>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

#include "music/embedded_module.h"

int main() {
    constexpr int kMixingRate_hz = 10'000;
    constexpr int kSeconds = 10;
    constexpr std::size_t kBlock = 250;
    openmpt::module song(EmbeddedModule.data(), EmbeddedModule.size());
    std::vector<float> block(kBlock);
    for (int done = 0; done < kMixingRate_hz * kSeconds; done += int(kBlock)) {
        song.read(kMixingRate_hz, block.size(), block.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory     %.1f MB (libopenmpt playing the song, nothing else)\n",
                usage.ru_maxrss / 1024.0);
    return 0;
}
