#pragma once
// The intro from start to end: start-up in text mode, preparation, the graphics set-up,
// the frame loop and the shut-down.

#include <cstdint>

struct FloorFrame;

// Walk direction 1..8 during the frame loop (any other value: the floor stands still).
// Before that it holds PlayerStart's status, then serves as the scroll-text copy index.
extern std::int16_t direction;
// Cycles 1..20, one step a frame; a new direction is drawn whenever it reads 8.
extern std::int16_t frameCounter;
// The floor palette frame the next UpdateFrame uploads.
extern FloorFrame* currentFrame;

constexpr std::int16_t kFramesPerDirection = 20;
constexpr std::int16_t kDirectionDrawFrame = 8;

// The program entry. Ends the program through the run time (exit code 0 on both orderly
// ends).
[[noreturn]] void Intro();

void StepFloor();
void UpdateFrame(FloorFrame* frame);
