#include "base/FFPS.h"

#include <gtest/gtest.h>

namespace {

int64_t FakeTicks = 0;
int64_t FakeSource() { return FakeTicks; }

struct FrameClockTest : ::testing::Test {
  TTickSource saved = TickSource;
  void SetUp() override {
    TickSource = FakeSource;
    FakeTicks = 5'000'000'000LL;  // beyond 32 bits: the clock must be 64-bit throughout
    StartFrameClock();
  }
  void TearDown() override { TickSource = saved; }
  // n frames, evenly spread so that the last lands at start + total.
  void RunFrames(int n, int64_t total) {
    const int64_t start = FakeTicks;
    for (int i = 1; i <= n; ++i) {
      FakeTicks = start + total * i / n;
      TickFrameClock();
    }
  }
};

TEST_F(FrameClockTest, StartReadsTheTickCounterAndZeroesTheRest) {
  FrameClock.Fps = 12;
  FrameClock.FrameCount = 3;
  FrameClock.FrameTime = 7;
  FakeTicks = 5'000'000'123LL;
  StartFrameClock();
  EXPECT_EQ(FrameClock.Now, 5'000'000'123LL);
  EXPECT_EQ(FrameClock.WindowStart, 5'000'000'123LL);
  EXPECT_EQ(FrameClock.Fps, 0);
  EXPECT_EQ(FrameClock.FrameCount, 0);
  EXPECT_EQ(FrameClock.FrameTime, 0);
}

TEST_F(FrameClockTest, FrameTimeIsTheGapBetweenFrameStarts) {
  FakeTicks += 2500;  // a slow start-up: all of it lands in the first frame
  TickFrameClock();
  EXPECT_EQ(FrameClock.FrameTime, 2500);
  EXPECT_EQ(FrameClock.Now, 5'000'002'500LL);
  FakeTicks += 16;
  TickFrameClock();
  EXPECT_EQ(FrameClock.FrameTime, 16);
  FakeTicks += 0;
  TickFrameClock();
  EXPECT_EQ(FrameClock.FrameTime, 0);
}

TEST_F(FrameClockTest, FpsMeasuredOverWindowsLongerThanOneSecond) {
  struct Case {
    int frames;
    int64_t ms;
    int fps;       // expected Fps afterwards
    int leftover;  // FrameCount afterwards
  };
  const Case cases[] = {
      {60, 1016, 59, 0},    // the frame that closes the window counts in it; truncated
      {60, 1000, 0, 60},    // exactly 1000 ms does not close the window
      {1, 1001, 0, 0},      // one frame over 1001 ms: 0.999 truncates to 0
      {100, 2000, 50, 49},  // closes at frame 51 (1020 ms), 49 frames into the next
      {3, 999, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames over " << c.ms << " ms");
    StartFrameClock();
    RunFrames(c.frames, c.ms);
    EXPECT_EQ(FrameClock.Fps, c.fps);
    EXPECT_EQ(FrameClock.FrameCount, c.leftover);
  }
}

TEST_F(FrameClockTest, ClosingAWindowStartsTheNextAtNow) {
  RunFrames(60, 1016);
  EXPECT_EQ(FrameClock.WindowStart, FrameClock.Now);
  RunFrames(30, 1001);
  EXPECT_EQ(FrameClock.Fps, 29);
  RunFrames(10, 500);
  EXPECT_EQ(FrameClock.Fps, 29);  // unchanged until the next window closes
  EXPECT_EQ(FrameClock.FrameCount, 10);
}

TEST_F(FrameClockTest, AFrameTimeBeyond32BitsIsAnOverflow) {
  FakeTicks += 3'000'000'000LL;
  EXPECT_THROW(TickFrameClock(), std::overflow_error);
}

}  // namespace
