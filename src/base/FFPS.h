// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Frame clock: the program's one notion of "now" for game logic, and the
// measured frame rate. Headless: the tick source can be replaced by tests.
#pragma once
#include <cstdint>

struct TFrameClock {
  int64_t Now = 0;          // ms, tick count at the start of the current frame
  int64_t WindowStart = 0;  // ms, start of the current one-second measuring window
  int32_t FrameCount = 0;   // frames counted in the current window
  int32_t Fps = 0;          // frames per second over the last completed window
  int32_t FrameTime = 0;    // ms between the starts of the previous and this frame
};

extern TFrameClock FrameClock;

// Monotonic 64-bit millisecond counter. Tests may point TickSource elsewhere.
using TTickSource = int64_t (*)();
int64_t SystemTicks();
extern TTickSource TickSource;

void StartFrameClock();
// Raises "Integer overflow" if the frame time does not fit 32 bits.
void TickFrameClock();
