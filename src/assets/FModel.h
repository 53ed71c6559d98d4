// Assets layer: textures, models and fonts, read and kept.
// The MDX model reader (FModel.cpp) and the model animation (FModel_anim.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "assets/FStructure.h"

// A malformed model: a refused sub-tag ("Error on loading MTLS : " + path and
// its siblings) or data that ends inside a chunk. Counts and sizes that do not
// fit are std::out_of_range with "Range check error".
struct TMdxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the model file at path (relative to the working directory; data may
// write its folders with backslashes) into an empty model. A missing file or
// one not starting with "MDLX" is logged at error level, which raises; every
// other failure raises without a log line.
// On failure the model keeps what was read before it.
void LoadMdx(const std::string& path, MdxModel& model);

// The same on a whole file already in memory; path only names it in messages.
// Never reads outside [data, data + size).
void ReadMdx(const uint8_t* data, size_t size, const std::string& path, MdxModel& model);

// ---- Animation (FModel_anim.cpp) -------------------------------------------

// Model time inside sequence s at frame clock time now (ms): model time runs
// at a third of the clock and loops over the sequence's interval. A sequence
// whose end equals its start stays at its start. Raises "Range check error"
// for an index outside the sequences or an end before the start.
int64_t SequenceTime(const MdxModel& model, int sequence, int64_t now);

// The last key at or before time and the first key at or after it (times
// compared unsigned); -1 where there is none.
std::pair<int, int> FindKeys(const Transformation1& track, uint32_t time);

// The track's value at time, or the default outside its keys.
float EvalScalarTrack(const Transformation1& track, uint32_t time, float defaultValue);

// Linear between the earlier value a (at t0) and the later value b (at t1);
// a for type 0 or t0 = t1. Every other type, hermite and bezier included, is
// linear.
float InterpolateKeys(uint32_t t, int32_t t0, int32_t t1, int32_t type, float b, float a);

// Visibility of geoset g at model time: 1 without a geoset animation for g,
// else its alpha track (0 outside the track). Raises "Range check error" for
// a model time outside 0 .. 2^31 - 1 when a geoset animation is evaluated.
float GeosetAlpha(const MdxModel& model, int g, int64_t modelTime);
