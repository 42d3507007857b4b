// Touch hit testing: how near a contact comes to a rectangle, the packed answer of
// WM_TOUCHHITTESTING, the registration; gesture configurations kept per window.
#include "tests/os/WindowFixture.h"

namespace {

using namespace wstest;

// One contact against one target. Scores run from 0 for a hit to 4095 for out of reach, in
// proportion to the distance over Reach, and Adjusted is the target's point nearest to the
// contact. The right and bottom edges are exclusive: from x 25 the nearest column is 19, so 6 of
// 10 gives 6 * 4095 / 10 = 2457.
struct TProximityCase {
  RECT Target;
  POINT Point;
  LONG Reach;  // half the contact's extent
  uint16_t Score;
  POINT Adjusted;
};
class Proximity : public ::testing::TestWithParam<TProximityCase> {};

TEST_P(Proximity, ScoresTheDistanceAgainstTheContactsReach) {
  const TProximityCase& c = GetParam();
  // The contact is a square around the point, Reach to either side.
  const TOUCH_HIT_TESTING_INPUT input{
      1, c.Point, {c.Point.x - c.Reach, c.Point.y - c.Reach, c.Point.x + c.Reach, c.Point.y + c.Reach}, {}, 0};
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
  ASSERT_TRUE(EvaluateProximityToRect(&c.Target, &input, &e));
  EXPECT_EQ(e.score, c.Score);
  EXPECT_EQ(e.adjustedPoint.x, c.Adjusted.x);
  EXPECT_EQ(e.adjustedPoint.y, c.Adjusted.y);
  // The packed answer carries both.
  const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION back =
      UnpackTouchHitTestingProximityEvaluation(input, PackTouchHitTestingProximityEvaluation(&input, &e));
  EXPECT_EQ(back.score, e.score);
  EXPECT_EQ(back.adjustedPoint.x, e.adjustedPoint.x);
  EXPECT_EQ(back.adjustedPoint.y, e.adjustedPoint.y);
}
// The corner case measures the straight line: 5 across and 5 down is 7.07, and 7.07 * 409.5 rounds
// to 2896. Out of reach and empty targets leave the point where it was.
INSTANTIATE_TEST_SUITE_P(
    Contacts, Proximity,
    ::testing::Values(TProximityCase{{10, 10, 20, 20}, {15, 15}, 5, 0, {15, 15}},        // inside
                      TProximityCase{{10, 10, 20, 20}, {25, 15}, 10, 2457, {19, 15}},    // 6 of 10 away
                      TProximityCase{{10, 10, 20, 20}, {5, 5}, 10, 2896, {10, 10}},      // off a corner
                      TProximityCase{{10, 10, 20, 20}, {40, 15}, 5, 4095, {40, 15}},     // out of reach
                      TProximityCase{{10, 10, 10, 20}, {10, 15}, 50, 4095, {10, 15}}));  // an empty target

// The packed answer holds offsets from the contact point. Here they are -1000 and 800, which
// become -511 and 511, while the score passes unchanged.
TEST(TouchHitTestingAnswer, OffsetsBeyondItsFieldsAreHeldToThem) {
  const TOUCH_HIT_TESTING_INPUT input{1, {1000, 1000}, {}, {}, 0};
  const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION far{100, {0, 1800}};
  const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION back =
      UnpackTouchHitTestingProximityEvaluation(input, PackTouchHitTestingProximityEvaluation(&input, &far));
  EXPECT_EQ(back.score, 100);
  EXPECT_EQ(back.adjustedPoint.x, 1000 - 511);
  EXPECT_EQ(back.adjustedPoint.y, 1000 + 511);
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
  EXPECT_FALSE(EvaluateProximityToRect(nullptr, &input, &e));
}

TEST_F(WindowSystem, RegistrationsAndGestureConfigurationsGoWithTheirWindow) {
  const HWND w = Make({0, 0, 20, 20});
  EXPECT_EQ(TouchHitTestingRegistration(w), TOUCH_HIT_TESTING_DEFAULT);
  EXPECT_TRUE(RegisterTouchHitTestingWindow(w, TOUCH_HIT_TESTING_CLIENT));
  // A refused value leaves the earlier registration in place.
  EXPECT_FALSE(RegisterTouchHitTestingWindow(w, 7));
  EXPECT_EQ(TouchHitTestingRegistration(w), TOUCH_HIT_TESTING_CLIENT);
  // The count goes both ways: room in the array on the way in, entries found on the way out.
  UINT count = 2;
  GESTURECONFIG got[2]{};
  EXPECT_FALSE(GetGestureConfig(w, 0, 0, &count, got, sizeof got[0]));
  EXPECT_EQ(count, 0u);
  GESTURECONFIG set[2] = {{GID_ALL, 0, GC_ALLGESTURES}, {5, 1, 0}};
  EXPECT_TRUE(SetGestureConfig(w, 0, 2, set, sizeof set[0]));
  count = 2;
  ASSERT_TRUE(GetGestureConfig(w, 0, 0, &count, got, sizeof got[0]));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(got[1].dwID, 5u);
  EXPECT_EQ(got[0].dwBlock, GC_ALLGESTURES);
  DestroyWindow(w);
  const HWND again = Make({0, 0, 20, 20});
  // The old handle is asked as well as a new window, so a registration that outlived its window
  // would show.
  EXPECT_EQ(TouchHitTestingRegistration(w), TOUCH_HIT_TESTING_DEFAULT);
  EXPECT_EQ(TouchHitTestingRegistration(again), TOUCH_HIT_TESTING_DEFAULT);
}

}  // namespace
