// Assets layer: textures, models and fonts, read and kept.
// Model animation: where a model is in its sequence and which geosets show.
// Only geoset visibility is animated; vertices stay in the bind pose.
#include "assets/FModel.h"

#include "base/FUtils.h"

int64_t SequenceTime(const MdxModel& model, int sequence, int64_t now) {
  if (sequence < 0 || size_t(sequence) >= model.Sequences.size()) RaiseRangeError();
  const SequenceChunk& s = model.Sequences[size_t(sequence)];
  const int64_t t = now / 3;  // model time runs at a third of the clock
  if (s.IntervalEnd < s.IntervalStart) RaiseRangeError();
  const int64_t length = int64_t(uint32_t(s.IntervalEnd) - uint32_t(s.IntervalStart));
  if (length == 0) return s.IntervalStart;  // a single instant: no modulo by zero
  return (t - s.IntervalStart) % length + s.IntervalStart;
}

std::pair<int, int> FindKeys(const Transformation1& track, uint32_t time) {
  int before = -1, after = -1;
  const int n = int(track.Keys.size());
  for (int i = 0; i < n && uint32_t(track.Keys[size_t(i)].Time) <= time; ++i) before = i;
  for (int i = n - 1; i >= 0 && uint32_t(track.Keys[size_t(i)].Time) >= time; --i) after = i;
  return {before, after};
}

float EvalScalarTrack(const Transformation1& track, uint32_t time, float defaultValue) {
  const auto [before, after] = FindKeys(track, time);
  if (before < 0 || after < 0) return defaultValue;
  const TKey1& a = track.Keys[size_t(before)];
  const TKey1& b = track.Keys[size_t(after)];
  return InterpolateKeys(time, a.Time, b.Time, track.InterpolationType, b.Value, a.Value);
}

float InterpolateKeys(uint32_t t, int32_t t0, int32_t t1, int32_t type, float b, float a) {
  if (type == InterpolationNone || t0 == t1) return a;
  // Time differences wrap as signed 32-bit values.
  const int32_t dt = int32_t(t - uint32_t(t0));
  const int32_t span = int32_t(uint32_t(t1) - uint32_t(t0));
  return float(a + (double(dt) / double(span)) * (double(b) - double(a)));
}

float GeosetAlpha(const MdxModel& model, int g, int64_t modelTime) {
  if (g < 0) return 1.0f;
  for (const GeosetAnimationChunk& anim : model.GeosetAnimations) {
    if (anim.GeosetId != g) continue;
    if (modelTime < 0 || modelTime > 0x7FFFFFFF) RaiseRangeError();
    return EvalScalarTrack(anim.AlphaTrack, uint32_t(modelTime), 0.0f);
  }
  return 1.0f;
}
