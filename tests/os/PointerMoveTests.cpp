// Pointer moves as a slow reader gets them on the headless backend: queued moves of a
// window merge into the latest, moves made before a warp come out relative to it, and a
// host's loop is told of input it has not read yet.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "os/WindowFixture.h"

namespace {

using namespace wstest;

using TAt = std::pair<LONG, LONG>;

class PointerMoves : public WindowSystem {
 protected:
  void SetUp() override {
    WindowSystem::SetUp();
    A = Make({0, 0, 300, 300});
    B = Make({300, 0, 600, 300});
    Pump();
    Log().clear();
  }
  // The client points of the moves dispatched since the log was cleared.
  std::vector<TAt> Moves() const {
    std::vector<TAt> out;
    for (const TLogged& l : Only({WM_MOUSEMOVE})) out.emplace_back(GET_X_LPARAM(l.LParam), GET_Y_LPARAM(l.LParam));
    return out;
  }
  HWND A = 0, B = 0;
};

TEST_F(PointerMoves, QueuedMovesOfAWindowMergeIntoTheLatestUntilSomethingElseComesBetween) {
  for (int i = 1; i <= 500; ++i) headless::MovePointer({10 + i % 200, 20});
  Pump();
  EXPECT_EQ(Moves(), (std::vector<TAt>{{110, 20}})) << "500 moves read late are one";

  Log().clear();
  headless::MovePointer({30, 30});
  headless::MovePointer({40, 40});
  headless::Press(1);  // a button between: the moves on either side stay apart
  headless::MovePointer({50, 50});
  headless::MovePointer({60, 60});
  headless::MovePointer({350, 60});  // into B: another window
  headless::MovePointer({360, 70});
  Pump();
  EXPECT_EQ(Numbers({WM_MOUSEMOVE, WM_LBUTTONDOWN}),
            (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE}));
  EXPECT_EQ(Moves(), (std::vector<TAt>{{40, 40}, {60, 60}, {60, 70}}));
  headless::Release(1);
  Pump();
}

// A reader that saw the pointer at Seen warps it to Warp while moves it has not read wait.
struct TWarpCase {
  const char* Name;
  bool Captured;
  TAt After;  // where the move after the warp comes out
};
class PointerWarps : public PointerMoves, public testing::WithParamInterface<TWarpCase> {};

TEST_P(PointerWarps, MovesMadeBeforeAWarpComeOutRelativeToIt) {
  const TWarpCase& c = GetParam();
  if (c.Captured) SetCapture(A);
  headless::MovePointer({100, 100});
  Pump();
  Log().clear();
  headless::MovePointerBy(0, -3);  // made before the warp, read after it
  headless::MovePointerBy(0, -3);
  SetCursorPos(100, 250);
  Pump();
  EXPECT_EQ(Moves(), (std::vector<TAt>{{100, 244}})) << "six up from where the warp put the pointer";
  headless::MovePointerBy(0, -1);
  Pump();
  EXPECT_EQ(Moves().back(), c.After);
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(TAt(now.x, now.y), c.After) << "the pointer is where the reader saw it go";
  ReleaseCapture();
}
INSTANTIATE_TEST_SUITE_P(Cases, PointerWarps,
                         testing::Values(
                             // Every move is the reader's: the warp displaces the pointer, the travel stays.
                             TWarpCase{"WhileCaptured", true, {100, 243}},
                             // The pointer may be anywhere: the warp puts it at the point.
                             TWarpCase{"Uncaptured", false, {100, 249}}),
                         [](const testing::TestParamInfo<TWarpCase>& I) { return std::string(I.param.Name); });

// A window that takes the capture after the last move went to another gets every move from
// then on, so tracking its leave posts none at once; a synthesized move then goes to the
// window under the pointer, and the window tracked before hears its leave.
TEST_F(PointerMoves, TheCaptureIsUnderThePointerAndASynthesizedMoveFindsTheWindowThere) {
  headless::MovePointer({50, 50});
  Pump();
  SetCapture(B);
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, B, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  Pump();
  EXPECT_TRUE(Only({WM_MOUSELEAVE}).empty()) << "the pointer is B's while B holds the capture";
  ReleaseCapture();
  Log().clear();
  SynthesizeMouseMove();
  Pump();
  const std::vector<TLogged> leaves = Only({WM_MOUSELEAVE}), moves = Only({WM_MOUSEMOVE});
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].Window, B);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].Window, A);
  EXPECT_EQ(Moves(), (std::vector<TAt>{{50, 50}}));
}

TEST_F(PointerMoves, TheLoopIsToldOfInputAndHoversNotYetTaken) {
  ASSERT_TRUE(headless::UseSteppedClock(true));
  EXPECT_EQ(NextTimerDue(), INFINITE);
  headless::MovePointer({50, 50});
  EXPECT_EQ(NextTimerDue(), 0u) << "a move waits in the backend";
  Pump();
  EXPECT_EQ(NextTimerDue(), INFINITE);
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, A, 400};
  ASSERT_TRUE(TrackMouseEvent(&track));
  EXPECT_EQ(NextTimerDue(), 400u) << "the hover falls due";
  headless::Step(400);
  EXPECT_EQ(NextTimerDue(), 0u);
  Pump();
  EXPECT_EQ(Only({WM_MOUSEHOVER}).size(), 1u);
  EXPECT_EQ(NextTimerDue(), INFINITE);
}

}  // namespace
