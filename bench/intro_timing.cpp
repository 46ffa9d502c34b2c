// Times the whole intro as a user runs it: start-up to the first frame, the pace of the
// frame loop and its jitter, CPU per second of intro and peak memory. Run it with the
// prompt's answer on standard input, windowed (under a display) or with --headless:
//
//   echo n | velox_intro_timing [--headless] [--passes N] [--audio]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/run_velox.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class LoopTimer final : public pc::Probe {
public:
    explicit LoopTimer(int passes) { pass_ends_.reserve(std::size_t(passes) + 1); }
    void At(pc::ProbePoint point, int) override {
        if (point == pc::ProbePoint::KeyTaken) answer_taken_ = Clock::now();
        if (point == pc::ProbePoint::FrameLoopStart) loop_start_ = Clock::now();
        if (point == pc::ProbePoint::PassEnd) {
            pass_ends_.push_back(Clock::now());
            if (pass_ends_.size() == 1) cpu_at_first_ = CpuSeconds();
            cpu_at_last_ = CpuSeconds();
        }
    }
    Clock::time_point answer_taken_;
    Clock::time_point loop_start_;
    std::vector<Clock::time_point> pass_ends_;
    double cpu_at_first_ = 0;
    double cpu_at_last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    int passes = 70 * 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) options.headless = true;
        else if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) passes = std::atoi(argv[++i]);
    }
    options.quit_after_pass = passes;
    const auto started = Clock::now();
    LoopTimer timer(passes);
    const int exit_code = RunVelox(options, &timer);
    if (exit_code != 0 || timer.pass_ends_.size() < 3) {
        std::fprintf(stderr, "velox ended with %d after %zu passes\n", exit_code, timer.pass_ends_.size());
        return 1;
    }
    const auto& ends = timer.pass_ends_;
    std::vector<double> intervals_ms;
    for (std::size_t i = 1; i < ends.size(); ++i) {
        intervals_ms.push_back(std::chrono::duration<double, std::milli>(ends[i] - ends[i - 1]).count());
    }
    double mean = 0;
    for (double v : intervals_ms) mean += v;
    mean /= double(intervals_ms.size());
    double variance = 0;
    for (double v : intervals_ms) variance += (v - mean) * (v - mean);
    const double deviation_ms = std::sqrt(variance / double(intervals_ms.size()));
    const double loop_s = std::chrono::duration<double>(ends.back() - ends.front()).count();
    const double passes_per_s = double(ends.size() - 1) / loop_s;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("mode                     %s\n", options.headless ? "headless" : "window");
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("process start to answer  %.1f ms\n", ms(timer.answer_taken_ - started));
    std::printf("answer to first frame    %.1f ms\n", ms(timer.pass_ends_.front() - timer.answer_taken_));
    std::printf("passes                   %zu in %.3f s\n", ends.size(), loop_s);
    std::printf("passes per second        %.3f\n", passes_per_s);
    std::printf("pass interval            %.4f ms mean, %.4f ms std dev, %.3f ms max\n", mean,
                deviation_ms, *std::max_element(intervals_ms.begin(), intervals_ms.end()));
    std::printf("CPU during the loop      %.2f %% of one core\n",
                100.0 * (timer.cpu_at_last_ - timer.cpu_at_first_) / loop_s);
    std::printf("peak resident memory     %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
