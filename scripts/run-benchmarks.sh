#!/usr/bin/env bash
# Builds velox and runs every benchmark: the micro-benchmarks (Google Benchmark), then the
# whole intro timed headless and in a real window under Xvfb, with sound going to SDL's
# dummy driver. Prints one report; docs/benchmarks.md keeps the latest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_VIDEO=ON -DVELOX_TESTS=ON \
  -DVELOX_BENCHMARKS=ON >/dev/null
cmake --build build -j2 --target velox_bench velox_intro_timing velox_player_baseline \
  velox_video_export_timing
seconds=${VELOX_BENCH_SECONDS:-60}
# The answer comes half a second after the question, as a quick user gives it: start-up is
# timed from the answer, with whatever velox does while the question waits.
answer() { sleep 0.5; echo "$1"; }

echo "== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "== micro-benchmarks"
./build/bench/velox_bench --benchmark_filter='BuildFloorFrames|DrawFloor|BuildScrollBitmap|Precomputation|FramePass|ScrollStep|MoveStars|SharpScale/960|MixOneSecond|ResampledSine'
echo
echo "== the CRT model: the CPU implementation, and the shader under Mesa's software renderer"
./build/bench/velox_bench --benchmark_filter='BM_Crt' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo
echo "== the sound card's music through SDL's dummy audio device for a minute (late = underrun)"
SDL_AUDIODRIVER=dummy ./build/bench/velox_bench --benchmark_filter='SoundDeviceRealTime/seconds:60/device:7'
echo
echo "== headless intro (200,000 passes)"
answer n | ./build/bench/velox_intro_timing --headless --passes 200000 2>&1 >/dev/null
echo
echo "== headless intro with the music mixed into a WAV file (7,000 passes, 100 s of music)"
wav=$(mktemp --suffix=.wav)
answer n | ./build/bench/velox_intro_timing --headless --passes 7000 --audio-out "$wav" 2>&1 >/dev/null
rm -f "$wav"
echo
echo "== video export: a whole run (prompt, 1,400 passes, fade, farewell) as MP4, then Matroska"
video_dir=$(mktemp -d)
for kind in mp4 mkv; do
  echo y | ./build/bench/velox_video_export_timing --passes 1400 \
    --video-out "$video_dir/intro.$kind" 2>&1 >/dev/null
  echo
done
echo "== video export through the CRT model: the same run as MP4 at 1,600 x 1,200, then 3,200 x 2,400"
for size in 1600x1200 3200x2400; do
  echo y | ./build/bench/velox_video_export_timing --passes 1400 --monitor crt \
    --video-size "$size" --video-out "$video_dir/crt-$size.mp4" 2>&1 >/dev/null
  echo
done
rm -rf "$video_dir"
echo "== the music library alone, for scale"
./build/bench/velox_player_baseline
echo
echo "== windowed intro under Xvfb, default size, Sound Blaster music ($seconds s of frame loop)"
display=:$((400 + RANDOM % 4000))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
xvfb_cpu_before=$(awk '{print $14 + $15}' "/proc/$xvfb/stat")
answer y | DISPLAY=$display SDL_AUDIODRIVER=dummy ./build/bench/velox_intro_timing --passes $((seconds * 70)) 2>&1 >/dev/null
xvfb_cpu_after=$(awk '{print $14 + $15}' "/proc/$xvfb/stat")
echo "Xvfb's own CPU over the run: $(( (xvfb_cpu_after - xvfb_cpu_before) * 1000 / $(getconf CLK_TCK) )) ms"
echo
echo "== the whole monitor in the window: the same, with the farewell drawn in text mode there"
answer y | DISPLAY=$display SDL_AUDIODRIVER=dummy ./build/bench/velox_intro_timing --passes 700 --console window 2>&1 >/dev/null
