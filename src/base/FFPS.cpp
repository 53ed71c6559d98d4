// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Frame clock.
#include "base/FFPS.h"

#include <chrono>
#include <limits>

#include "base/FUtils.h"

// Reads the tick source once per frame, so all code in a frame shares one Now, and measures the
// frame rate over windows of just over a second. StartFrameClock has to run first, or the first
// frame time would be the whole tick count.
TFrameClock FrameClock;

int64_t SystemTicks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TTickSource TickSource = SystemTicks;

void StartFrameClock() {
  const int64_t t = TickSource();
  FrameClock.WindowStart = t;
  FrameClock.Now = t;
  FrameClock.FrameTime = 0;
  FrameClock.FrameCount = 0;
  FrameClock.Fps = 0;
}

void TickFrameClock() {
  const int64_t t = TickSource();
  const int64_t delta = t - FrameClock.Now;
  // Checked before anything is written, so a raise leaves the clock unchanged.
  if (delta > std::numeric_limits<int32_t>::max() || delta < std::numeric_limits<int32_t>::min())
    RaiseIntegerOverflow();
  FrameClock.FrameTime = static_cast<int32_t>(delta);
  FrameClock.Now += FrameClock.FrameTime;
  FrameClock.FrameCount += 1;
  const int64_t window = FrameClock.Now - FrameClock.WindowStart;
  if (window > 1000) {  // a window of exactly 1000 ms stays open
    // Divides by the real window length: 61 frames in 1016 ms give 60.04, cut to 60.
    FrameClock.Fps =
        static_cast<int32_t>(static_cast<double>(FrameClock.FrameCount) * 1000.0 / static_cast<double>(window));
    FrameClock.WindowStart = FrameClock.Now;
    FrameClock.FrameCount = 0;
  }
}
