// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The build switch: zabu and zabu-lite are the same sources compiled with
// ZABU_LITE 0 or 1. Code asks LiteBuild instead of testing the macro.
#pragma once

#ifndef ZABU_LITE
#define ZABU_LITE 0
#endif

inline constexpr bool LiteBuild = ZABU_LITE != 0;
