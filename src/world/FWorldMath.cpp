// World layer: the game state, units and their per-frame update.
// The world's trigonometry from + - * / and sqrt.
#include "world/FWorldMath.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double HalfPi = std::numbers::pi / 2;
// pi/2 in two parts: the first has its low mantissa bits clear, so k times it
// is exact for the small multiples an angle of a few turns needs.
constexpr double HalfPiHigh = 1.5707963267341256;
constexpr double HalfPiLow = 6.077100506506192e-11;
constexpr double TwoOverPi = 0.6366197723675814;

// atan of |t| <= tan(pi/32) by its series t - t^3/3 + t^5/5 - ...: ten terms
// leave the error below 1e-19.
double AtanSeries(double t) {
  const double t2 = t * t;
  double s = 0;
  for (int k = 19; k >= 1; k -= 2) s = 1.0 / k - t2 * s;
  return t * s;
}

// sin and cos of |r| <= pi/4 by their series (the error is below 1e-17).
double SinSeries(double r) {
  const double r2 = r * r;
  double s = 1;
  for (int k = 23; k >= 3; k -= 2) s = 1 - r2 / (k * (k - 1)) * s;
  return r * s;
}
double CosSeries(double r) {
  const double r2 = r * r;
  double s = 1;
  for (int k = 24; k >= 2; k -= 2) s = 1 - r2 / (k * (k - 1)) * s;
  return s;
}

// x = k * pi/2 + r with |r| about pi/4 at most; the quadrant k mod 4.
double Reduce(double x, int& quadrant) {
  const double k = std::nearbyint(x * TwoOverPi);
  quadrant = static_cast<int>(static_cast<long long>(k) & 3);
  return (x - k * HalfPiHigh) - k * HalfPiLow;
}

}  // namespace

double WorldAtan(double x) {
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return x > 0 ? HalfPi : -HalfPi;
  const bool negative = x < 0;
  double a = negative ? -x : x;
  const bool inverted = a > 1;
  if (inverted) a = 1 / a;
  // atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))), three times: |t| <= tan(pi/32).
  for (int i = 0; i < 3; ++i) a = a / (1 + std::sqrt(1 + a * a));
  double r = 8 * AtanSeries(a);
  if (inverted) r = HalfPi - r;
  return negative ? -r : r;
}

double WorldSin(double x) {
  if (x == 0) return x;
  int q = 0;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return SinSeries(r);
    case 1: return CosSeries(r);
    case 2: return -SinSeries(r);
    default: return -CosSeries(r);
  }
}

double WorldCos(double x) {
  if (x == 0) return 1;
  int q = 0;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return CosSeries(r);
    case 1: return -SinSeries(r);
    case 2: return -CosSeries(r);
    default: return SinSeries(r);
  }
}

bool EnsureNearestRounding() {
  if (std::fegetround() == FE_TONEAREST) return true;
  std::fesetround(FE_TONEAREST);
  return false;
}
