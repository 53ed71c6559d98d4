/*
 * Pins down the grid-point arithmetic under the path search with literal inputs and results:
 * distance, equality, step direction, the border margin and the text form. The cases share no
 * state, so they can run in any order.
 */
#include "pathfinding/point.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "pathfinding/pathfinder_local.h"  // InsideMargin

namespace {

TEST(GridPoint, ManhattanAndSamePoint) {
  EXPECT_EQ(Manhattan({3, 4}, {0, 0}), 7);
  // Absolute differences are summed per axis: |-2 - 3| + |5 - (-1)| = 5 + 6 = 11.
  EXPECT_EQ(Manhattan({-2, 5}, {3, -1}), 11);
  EXPECT_EQ(Manhattan({7, 7}, {7, 7}), 0);
  EXPECT_TRUE(SamePoint({1, 2}, {1, 2}));
  // Swapped coordinates have equal sums, so this fails if equality ever ignores which axis a value
  // belongs to.
  EXPECT_FALSE(SamePoint({1, 2}, {2, 1}));
  // A goal far outside the grid: the distance no longer fits 32 bits.
  EXPECT_THROW(Manhattan({0, 0}, {INT_MAX, 1}), std::overflow_error);
  // Here a single axis difference, INT_MAX + 1, already leaves 32 bits, before any summing.
  EXPECT_THROW(Manhattan({-1, 0}, {INT_MAX, 0}), std::overflow_error);
  EXPECT_EQ(Manhattan({0, 0}, {INT_MAX, 0}), INT_MAX);
}

TEST(GridPoint, StepDirectionLeadsFromParentIntoNode) {
  struct Case {
    TgridPoint node, parent, want;
  };
  // Each axis yields the sign of node minus parent: {4, 4} from {5, 3} differs by (-1, 1).
  const Case cases[] = {
      {{4, 4}, {5, 3}, {-1, 1}}, {{4, 4}, {3, 5}, {1, -1}},  {{4, 4}, {4, 3}, {0, 1}},
      {{4, 4}, {4, 4}, {0, 0}},  {{10, 0}, {2, 9}, {1, -1}},  // any distance gives a unit step
  };
  for (const Case& c : cases) {
    const TgridPoint d = StepDirection(c.node, c.parent);
    EXPECT_TRUE(SamePoint(d, c.want)) << PointToStr(c.node) << " from " << PointToStr(c.parent) << " gave "
                                      << PointToStr(d);
  }
}

TEST(GridPoint, InsideMarginKeepsHalfTheSpanFromEveryBorder) {
  struct Case {
    TgridPoint p;
    uint32_t span;
    bool want;
  };
  // Half the span is rounded down: 11 gives 5, so 5 to 314 is usable on each axis of the 320-cell
  // grid.
  const Case cases[] = {
      {{5, 5}, 11, true},
      {{314, 314}, 11, true},
      {{4, 100}, 11, false},
      {{315, 100}, 11, false},
      {{100, 4}, 11, false},
      {{100, 315}, 11, false},
      {{7, 312}, 14, true},
      {{6, 100}, 14, false},
      {{313, 100}, 14, false},  // size 4: 7 cells
      {{0, 0}, 0, true},
      {{319, 319}, 0, true},
      {{320, 0}, 0, false},
      {{-1, 5}, 11, false},
      // The span is taken as unsigned: a negative footprint yields a huge margin.
      {{100, 100}, static_cast<uint32_t>(-2), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InsideMargin(c.p, 320, 320, c.span), c.want) << PointToStr(c.p) << " span " << c.span;
}

TEST(GridPoint, PointToStr) {
  EXPECT_EQ(PointToStr({12, 34}), "12, 34");
  EXPECT_EQ(PointToStr({-3, 7}), "-3, 7");
  // INT_MIN has no positive 32-bit counterpart, so formatting by negating first would overflow.
  EXPECT_EQ(PointToStr({INT_MIN, 0}), "-2147483648, 0");
}

}  // namespace
