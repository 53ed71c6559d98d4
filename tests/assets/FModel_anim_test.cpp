// Model animation: sequence time and geoset visibility.
#include <gtest/gtest.h>

#include "assets/FModel.h"

namespace {

MdxModel WithSequences(std::initializer_list<std::pair<int32_t, int32_t>> intervals) {
  MdxModel m;
  for (auto [start, end] : intervals) {
    SequenceChunk s;
    s.IntervalStart = start;
    s.IntervalEnd = end;
    m.Sequences.push_back(s);
  }
  return m;
}

Transformation1 Alpha(int32_t type, std::initializer_list<std::pair<int32_t, float>> keys) {
  Transformation1 t;
  t.InterpolationType = type;
  for (auto [time, value] : keys) t.Keys.push_back({time, value, 0, 0});
  return t;
}

GeosetAnimationChunk AnimFor(int32_t geoset, Transformation1 alpha) {
  GeosetAnimationChunk a;
  a.GeosetId = geoset;
  a.Alpha = 1.0f;  // the constant field never decides
  a.AlphaTrack = std::move(alpha);
  return a;
}

TEST(SequenceTime, LoopsOverTheIntervalAtAThirdOfTheClock) {
  const MdxModel m = WithSequences({{1000, 3000}, {0, 999}, {500, 500}});
  const struct {
    int sequence;
    int64_t now;
    int64_t expected;
  } cases[] = {
      {0, 30000, 2000},  // t = 10000: ((10000 - 1000) mod 2000) + 1000
      {0, 3000, 1000},   // t = 1000, the start
      {0, 8999, 2999},   // t = 2999
      {0, 9000, 1000},   // t = 3000 wraps to the start
      {0, 300, 100},     // t = 100 before the start: the remainder keeps its sign
      {1, 2999, 0},      // t = 999 wraps in a sequence of length 999
      {1, 5, 1},         // 5 div 3 = 1
      {2, 123456, 500},  // end = start: the start, no division by zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(SequenceTime(m, c.sequence, c.now), c.expected) << c.sequence << " at " << c.now;
}

TEST(SequenceTime, BadIndexOrReversedIntervalIsARangeError) {
  const MdxModel m = WithSequences({{3000, 1000}});
  for (int index : {-1, 1}) EXPECT_THROW(SequenceTime(m, index, 0), std::out_of_range) << index;
  try {
    SequenceTime(m, 0, 0);
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
}

TEST(FindKeys, LastAtOrBeforeAndFirstAtOrAfter) {
  const Transformation1 t = Alpha(1, {{0, 1}, {500, 0}, {500, 0.5f}, {900, 1}});
  const struct {
    uint32_t time;
    int before, after;
  } cases[] = {
      {0, 0, 0}, {250, 0, 1}, {500, 2, 1}, {700, 2, 3}, {900, 3, 3}, {901, 3, -1},
  };
  for (const auto& c : cases) {
    const auto [before, after] = FindKeys(t, c.time);
    EXPECT_EQ(before, c.before) << c.time;
    EXPECT_EQ(after, c.after) << c.time;
  }
  EXPECT_EQ(FindKeys(Transformation1{}, 5), std::make_pair(-1, -1));
  // Times compare unsigned: a negative key time lies after every other.
  const auto [before, after] = FindKeys(Alpha(1, {{-1, 0}}), 100);
  EXPECT_EQ(before, -1);
  EXPECT_EQ(after, 0);
}

TEST(EvalScalarTrack, InterpolatesLinearlyForEveryTypeButNone) {
  const struct {
    int32_t type;
    uint32_t time;
    float expected;
  } cases[] = {
      {1, 250, 0.5f}, {1, 500, 0.0f}, {1, 0, 1.0f},   {1, 600, -7.0f},  // after the last key: the default
      {0, 250, 1.0f}, {0, 500, 0.0f}, {2, 250, 0.5f}, {3, 125, 0.75f},
  };
  for (const auto& c : cases) {
    Transformation1 t = Alpha(c.type, {{0, 1.0f}, {500, 0.0f}});
    for (TKey1& k : t.Keys) k.InTan = k.OutTan = 100.0f;  // tangents never count
    EXPECT_FLOAT_EQ(EvalScalarTrack(t, c.time, -7.0f), c.expected) << c.type << " at " << c.time;
  }
  EXPECT_FLOAT_EQ(EvalScalarTrack(Alpha(1, {{100, 1}}), 50, 0.25f), 0.25f);  // before the first key
  EXPECT_FLOAT_EQ(EvalScalarTrack(Transformation1{}, 50, 0.25f), 0.25f);
}

TEST(InterpolateKeys, EqualTimesGiveTheEarlierValue) {
  EXPECT_FLOAT_EQ(InterpolateKeys(10, 10, 10, 1, 5.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(InterpolateKeys(15, 10, 20, 1, 4.0f, 2.0f), 3.0f);
  EXPECT_FLOAT_EQ(InterpolateKeys(15, 10, 20, 0, 4.0f, 2.0f), 2.0f);
}

TEST(GeosetAlpha, VisibilityFromTheFirstMatchingGeosetAnimation) {
  MdxModel m;
  EXPECT_FLOAT_EQ(GeosetAlpha(m, 0, 100), 1.0f);  // no geoset animations at all
  m.GeosetAnimations.push_back(AnimFor(0, Alpha(1, {{0, 1.0f}, {500, 0.0f}})));
  m.GeosetAnimations.push_back(AnimFor(2, Transformation1{}));
  m.GeosetAnimations.push_back(AnimFor(0, Alpha(0, {{0, 0.3f}, {1000, 0.3f}})));
  const struct {
    int geoset;
    int64_t time;
    float expected;
  } cases[] = {
      {0, 250, 0.5f},  // the first animation for geoset 0 decides
      {0, 600, 0.0f},  // outside its keys
      {1, 250, 1.0f},  // no animation
      {2, 250, 0.0f},  // an animation without alpha keys hides the geoset
      {-1, 250, 1.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(GeosetAlpha(m, c.geoset, c.time), c.expected) << c.geoset;
  for (int64_t bad : {int64_t(-1), int64_t(0x80000000)}) EXPECT_THROW(GeosetAlpha(m, 0, bad), std::out_of_range);
  EXPECT_FLOAT_EQ(GeosetAlpha(m, 1, -1), 1.0f);  // no animation to evaluate: no check
  EXPECT_FLOAT_EQ(GeosetAlpha(m, 0, 0x7FFFFFFF), 0.0f);
}

}  // namespace
