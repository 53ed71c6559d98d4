#include "world/FWorldMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

// The exact bits every machine must compute (the world of a shared game
// depends on them): a change here is a change of the game's arithmetic.
TEST(WorldMath, TheSameBitsEverywhere) {
  struct AtanCase {
    double x;
    uint64_t bits;
  };
  const AtanCase atans[] = {
      {0.10000000000000001, 0x3fb983e282e2cc4dull},
      {-0.69999999999999996, 0xbfe38b112d7bd4adull},
      {1, 0x3fe921fb54442d18ull},
      {0.42857142857142855, 0x3fd9e9bf3d20dc71ull},
      {12.5, 0x3ff7daff85a63058ull},
      {-1000000, 0xbff921fa47d4b30dull},
      {0.66666666666666663, 0x3fe2d0ead6066396ull},
  };
  for (const AtanCase& c : atans) EXPECT_EQ(std::bit_cast<uint64_t>(WorldAtan(c.x)), c.bits) << c.x;
  struct SinCosCase {
    double x;
    uint64_t sin, cos;
  };
  const SinCosCase sincos[] = {
      {0.050000000000000003, 0x3fa996dea2ff643cull, 0x3feff5c31b289258ull},
      {1, 0x3feaed548f090ceeull, 0x3fe14a280fb5068cull},
      {2.3561944901923448, 0x3fe6a09e667f3bcdull, 0xbfe6a09e667f3bccull},
      {3.7000000000000002, 0xbfe0f46aec2e1b41ull, 0xbfeb23a2ad7dd937ull},
      {5.9000000000000004, 0xbfd7ed98640bbd1bull, 0x3fedade73ef95029ull},
      {6.2000000000000002, 0xbfb54558dbbecd1eull, 0x3fefe3ac4079a9ceull},
      {-0.40000000000000002, 0xbfd8ec3ae92b676bull, 0x3fed7954e7dba2f8ull},
  };
  for (const SinCosCase& c : sincos) {
    EXPECT_EQ(std::bit_cast<uint64_t>(WorldSin(c.x)), c.sin) << c.x;
    EXPECT_EQ(std::bit_cast<uint64_t>(WorldCos(c.x)), c.cos) << c.x;
  }
}

// Close to the C library's values over the angles and quotients the world
// uses, and exact where the movement rules rely on it.
TEST(WorldMath, AccurateAndExactWhereTheRulesNeedIt) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> quotient(-50, 50), angle(-1, 7);
  for (int i = 0; i < 100000; ++i) {
    const double q = quotient(random), a = angle(random);
    ASSERT_NEAR(WorldAtan(q), std::atan(q), 1e-15) << q;
    ASSERT_NEAR(WorldSin(a), std::sin(a), 1e-15) << a;
    ASSERT_NEAR(WorldCos(a), std::cos(a), 1e-15) << a;
  }
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(WorldAtan(inf), Pi / 2);
  EXPECT_EQ(WorldAtan(-inf), -Pi / 2);
  EXPECT_EQ(WorldAtan(0.0), 0.0);
  EXPECT_TRUE(std::isnan(WorldAtan(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(WorldCos(0), 1.0);
  EXPECT_EQ(WorldSin(0), 0.0);
  // A heading along an axis leaves a residue the arrival test recognises.
  for (const double a : {Pi / 2, Pi, 3 * Pi / 2, 2 * Pi}) {
    EXPECT_LT(std::fabs(a == Pi || a == 2 * Pi ? WorldSin(a) : WorldCos(a)), 1e-15) << a;
  }
}

}  // namespace
