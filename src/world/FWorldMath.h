// World layer: the game state, units and their per-frame update.
// The world's trigonometry, the same bits on every machine: copies in a
// shared game must compute the same headings and cells, and the C library's
// atan, sin and cos pick their code per processor and library version. These
// use only + - * / and sqrt (exactly rounded everywhere), evaluated in a
// fixed order; the build keeps the compiler from fusing multiply-adds.
#pragma once

// Arctangent in [-pi/2, pi/2]; exactly 0 at 0 and exactly +-pi/2 at +-infinity.
double WorldAtan(double x);
// Sine and cosine of an angle in radians; meant for angles of a few turns.
// Exact at 0 (sin 0, cos 1); sin and cos of a multiple of pi/2 leave a
// residue below 1e-15 where the exact value is 0.
double WorldSin(double x);
double WorldCos(double x);

// True when the floating-point rounding mode is round-to-nearest (the only
// one the world's arithmetic is defined under); sets it when it was not and
// returns false then.
bool EnsureNearestRounding();
