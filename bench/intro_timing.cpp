// Times the whole intro as a user runs it: start-up to the first frame, the pace of the
// frame loop and its jitter, CPU per second of intro and peak memory. Run it with the
// prompt's answer on standard input, windowed (under a display) or with --headless. The
// report goes to standard error; standard output is the program's own:
//
//   echo n | velox_intro_timing [--headless] [--passes N] [--audio-out FILE]
//                               [--console window|terminal] > /dev/null
//
// Windowed, the text screens show in the terminal unless --console window asks for the whole
// monitor in the window; then the time after the loop is the window drawing the farewell.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_velox.h"
#include "host/sdl_module.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the process's threads gave up the CPU to wait: each is a wake-up later.
long Sleeps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of each of the process's threads, by thread id, with the thread's name.
struct ThreadCpu {
    std::string name;
    double seconds = 0;
};
std::map<pid_t, ThreadCpu> CpuByThread() {
    std::map<pid_t, ThreadCpu> threads;
    const double ticks_per_s = double(::sysconf(_SC_CLK_TCK));
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // After the name: state, then 10 fields up to utime and stime (fields 14 and 15).
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        threads[pid_t(std::stol(task.path().filename().string()))] = {
            stat.substr(open + 1, close - open - 1), (utime + stime) / ticks_per_s};
    }
    return threads;
}

// Keeps running figures rather than every time stamp, so that its own memory does not
// count in the peak it reports.
class LoopTimer final : public pc::Probe {
public:
    // `track_cpu`: read the CPU time at every pass (a system call; headless it would slow
    // the loop it measures).
    // `last_pass`: the pass at whose end the per-thread CPU is read the second time.
    LoopTimer(bool track_cpu, std::size_t last_pass)
        : track_cpu_(track_cpu), last_pass_(last_pass) {}
    void At(pc::ProbePoint point, int) override {
        if (point == pc::ProbePoint::KeyTaken) answer_taken_ = Clock::now();
        if (point != pc::ProbePoint::PassEnd) return;
        const Clock::time_point now = Clock::now();
        if (passes_ == 0) {
            first_pass_end_ = now;
            cpu_at_first_ = CpuSeconds();
            if (track_cpu_) threads_at_first_ = CpuByThread();
        } else {
            // Welford's running mean and variance of the intervals.
            const double interval_ms =
                std::chrono::duration<double, std::milli>(now - last_pass_end_).count();
            const double count = double(passes_);
            const double delta = interval_ms - mean_ms_;
            mean_ms_ += delta / count;
            m2_ += delta * (interval_ms - mean_ms_);
            longest_ms_ = std::max(longest_ms_, interval_ms);
            const double off_ms = std::abs(interval_ms - kRetracePeriod_ms);
            ++off_histogram_[std::min(std::size_t(off_ms / kBin_ms), off_histogram_.size() - 1)];
        }
        last_pass_end_ = now;
        if (track_cpu_) {
            cpu_at_last_ = CpuSeconds();
            sleeps_at_last_ = Sleeps();
        }
        ++passes_;
        if (track_cpu_ && passes_ == last_pass_) {
            threads_at_last_ = CpuByThread();
            threads_loop_s_ = std::chrono::duration<double>(now - first_pass_end_).count();
            program_thread_ = pid_t(::gettid());
        }
    }
    // How far from the retrace period the given share of the intervals stays, to the bin.
    double OffWithin(double share) const {
        std::size_t seen = 0;
        for (std::size_t bin = 0; bin < off_histogram_.size(); ++bin) {
            seen += off_histogram_[bin];
            if (double(seen) >= share * double(passes_ - 1)) return double(bin + 1) * kBin_ms;
        }
        return double(off_histogram_.size()) * kBin_ms;
    }
    double DeviationMs() const { return passes_ > 1 ? std::sqrt(m2_ / double(passes_ - 1)) : 0.0; }

    Clock::time_point answer_taken_;
    Clock::time_point first_pass_end_;
    Clock::time_point last_pass_end_;
    std::size_t passes_ = 0;
    double mean_ms_ = 0;
    double m2_ = 0;
    double longest_ms_ = 0;
    static constexpr double kRetracePeriod_ms = 800.0 * 449.0 / 25'175.0;
    static constexpr double kBin_ms = 0.01;
    std::array<std::uint32_t, 20'000> off_histogram_{};
    double cpu_at_first_ = 0;
    double cpu_at_last_ = 0;
    long sleeps_at_last_ = 0;
    bool track_cpu_;
    std::size_t last_pass_;
    std::map<pid_t, ThreadCpu> threads_at_first_;
    std::map<pid_t, ThreadCpu> threads_at_last_;
    double threads_loop_s_ = 0;
    pid_t program_thread_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    int passes = 70 * 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless"))
            options.headless = true;
        else if (!std::strcmp(argv[i], "--passes") && i + 1 < argc)
            passes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--audio-out") && i + 1 < argc)
            options.audio_out = argv[++i];
        else if (!std::strcmp(argv[i], "--console") && i + 1 < argc) {
            options.console = !std::strcmp(argv[++i], "window") ? host::ConsoleChoice::Window
                                                                : host::ConsoleChoice::Terminal;
        }
    }
    if (options.console == host::ConsoleChoice::Automatic)
        options.console = host::ConsoleChoice::Terminal;
    options.quit_after_pass = passes;
    const auto started = Clock::now();
    LoopTimer timer(!options.headless, std::size_t(passes));
    // The window and sound come from the built module, as the executable loads them.
    const auto load_devices = [](std::string& error) {
        return host::LoadSdlModule(VELOX_SDL_MODULE, error);
    };
    const int exit_code = RunVelox(options, load_devices, &timer);
    const auto ended = Clock::now();
    const double cpu_at_end = CpuSeconds();
    const long sleeps_at_end = Sleeps();
    if (exit_code != 0 || timer.passes_ < 3) {
        std::fprintf(stderr, "velox ended with %d after %zu passes\n", exit_code, timer.passes_);
        return 1;
    }
    const double loop_s =
        std::chrono::duration<double>(timer.last_pass_end_ - timer.first_pass_end_).count();
    const double passes_per_s = double(timer.passes_ - 1) / loop_s;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::fprintf(stderr, "mode                     %s%s%s\n",
                 options.headless ? "headless" : "window",
                 options.audio_out.empty() ? "" : ", music mixed into a WAV file",
                 options.console == host::ConsoleChoice::Window && !options.headless
                     ? ", text screens in the window"
                     : "");
    std::fprintf(stderr, "process start to answer  %.1f ms\n", ms(timer.answer_taken_ - started));
    std::fprintf(stderr, "answer to first frame    %.1f ms\n",
                 ms(timer.first_pass_end_ - timer.answer_taken_));
    std::fprintf(stderr, "passes                   %zu in %.3f s\n", timer.passes_, loop_s);
    std::fprintf(stderr, "passes per second        %.3f (%.0f ns a pass)\n", passes_per_s,
                 1e9 / passes_per_s);
    std::fprintf(stderr, "pass interval            %.4f ms mean, %.4f ms std dev, %.3f ms max\n",
                 timer.mean_ms_, timer.DeviationMs(), timer.longest_ms_);
    if (!options.headless) {
        std::fprintf(stderr,
                     "interval off the period  %.2f ms at the median, %.2f ms at the 90th, %.2f ms "
                     "at the 99th percentile\n",
                     timer.OffWithin(0.5), timer.OffWithin(0.9), timer.OffWithin(0.99));
    }
    if (!options.headless) {
        std::fprintf(stderr, "CPU during the loop      %.2f %% of one core\n",
                     100.0 * (timer.cpu_at_last_ - timer.cpu_at_first_) / loop_s);
        std::string by_thread;
        for (const auto& [tid, last] : timer.threads_at_last_) {
            const auto first = timer.threads_at_first_.find(tid);
            const double seconds =
                last.seconds -
                (first != timer.threads_at_first_.end() ? first->second.seconds : 0.0);
            if (seconds <= 0 || timer.threads_loop_s_ <= 0) continue;
            const std::string name = tid == ::getpid()              ? "window"
                                     : tid == timer.program_thread_ ? "program"
                                                                    : last.name;
            char share[64];
            std::snprintf(share, sizeof share, "%s%s %.2f %%", by_thread.empty() ? "" : ", ",
                          name.c_str(), 100.0 * seconds / timer.threads_loop_s_);
            by_thread += share;
        }
        std::fprintf(stderr, "CPU by thread            %s\n", by_thread.c_str());
    }
    if (!options.headless) {
        // From the end of the frame loop: the fade, the end screen's pages and its pauses.
        const double after_s = std::chrono::duration<double>(ended - timer.last_pass_end_).count();
        std::fprintf(stderr,
                     "after the loop           %.2f s (fade and end screen), CPU %.2f %% of one "
                     "core, %.0f wake-ups a second\n",
                     after_s, 100.0 * (cpu_at_end - timer.cpu_at_last_) / after_s,
                     double(sleeps_at_end - timer.sleeps_at_last_) / after_s);
    }
    std::fprintf(stderr, "peak resident memory     %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
