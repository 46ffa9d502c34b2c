// Times a whole run exported as video, as a user runs it: the prompt answered from standard
// input, N passes of the frame loop, the fade and the farewell with its pauses, all encoded.
// Reports the speed as a multiple of real time, the CPU it took, peak memory and the file's
// size per minute of video. The video's length comes from ffprobe. The report goes to
// standard error; standard output is the program's own:
//
//   echo y | velox_video_export_timing [--passes N] [--video-size WxH] [--video-fps R]
//                                      [--monitor sharp|crt]
//       --video-out FILE > /dev/null

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/run_velox.h"
#include "host/modules/sdl_module.h"
#include "host/modules/video_module.h"
#include "host/video/video_encoder.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The video stream's frame count as ffprobe counts it, or -1.
long long CountedFrames(const std::string& file) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        file + "'";
    long long frames = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lld", &frames) != 1) frames = -1;
        ::pclose(pipe);
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    options.headless = true;
    options.quit_after_pass = 1400;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--passes")) {
            options.quit_after_pass = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--video-out")) {
            options.video_out = argv[++i];
        } else if (!std::strcmp(argv[i], "--video-fps")) {
            options.video_frame_rate = {std::atoi(argv[++i]), 1};
        } else if (!std::strcmp(argv[i], "--video-size")) {
            std::sscanf(argv[++i], "%dx%d", &options.video_width, &options.video_height);
        } else if (!std::strcmp(argv[i], "--monitor")) {
            options.monitor = std::strcmp(argv[++i], "crt") == 0 ? host::MonitorChoice::Crt
                                                                 : host::MonitorChoice::Sharp;
        }
    }
    if (options.video_out.empty()) {
        std::fputs("velox_video_export_timing: --video-out FILE is needed\n", stderr);
        return 2;
    }
    // The video module as built, as the executable loads it.
    const auto load_video = [](std::string& error) {
        return host::LoadVideoModule(VELOX_VIDEO_MODULE, error);
    };
    const auto started = std::chrono::steady_clock::now();
    const int exit_code = RunVelox(options, nullptr, nullptr, load_video);
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu_s = CpuSeconds();
    if (exit_code != 0) {
        std::fprintf(stderr, "velox ended with %d\n", exit_code);
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long long frames = CountedFrames(options.video_out);
    const double video_s =
        double(frames) * options.video_frame_rate.denominator / options.video_frame_rate.numerator;
    const double megabytes = double(std::filesystem::file_size(options.video_out)) / 1e6;
    std::fprintf(stderr, "file                     %s, %d x %d\n", options.video_out.c_str(),
                 options.video_width, options.video_height);
    std::fprintf(stderr,
                 "video                    %lld frames, %.2f s (%d passes, fade, farewell)\n",
                 frames, video_s, *options.quit_after_pass);
    std::fprintf(stderr, "exported in              %.2f s: %.2f x real time\n", wall_s,
                 video_s / wall_s);
    std::fprintf(stderr, "CPU                      %.2f s (%.2f cores on average)\n", cpu_s,
                 cpu_s / wall_s);
    std::fprintf(stderr, "file size                %.1f MB, %.1f MB a minute of video\n", megabytes,
                 megabytes * 60.0 / video_s);
    std::fprintf(stderr, "peak resident memory     %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
