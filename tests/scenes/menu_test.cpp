// The menu screen through the real frame loop: the pointer's 400 ms row and
// column moves, the level column, the button 2 reset, and Space, which wins
// over a choice made in the same frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern int g_MenuRow;
extern DWORD g_MenuRowTime;
extern int g_MenuColumnMode;
extern int g_MenuLevel;
extern DWORD g_MenuColumnTime;
extern float g_MenuPointerX;
extern float g_MenuPointerY;

namespace {

constexpr int kZ = 'Z', kX = 'X';

harness::RunOptions Opts() {
  harness::RunOptions o;
  o.startScene = 16;
  return o;
}

// Column state is left over from earlier runs in this process; a reset by
// button 2 is the only way back, so each test starts from zero.
void FreshMenu() {
  g_MenuColumnMode = 0;
  g_MenuLevel = 0;
  g_MenuColumnTime = 0;
}

struct Move {
  int frame;
  DWORD now;
  int row, level;
  float x, y;
};

// Runs the menu; `act` scripts input; every change of place is recorded.
std::vector<Move> Moves(const std::function<void(int)>& act, int frames, harness::RunResult* out = nullptr) {
  FreshMenu();
  std::vector<Move> moves;
  float x = 0, y = 0;
  auto r = harness::RunGame(Opts(), [&](int frame) {
    if (g_MenuPointerX != x || g_MenuPointerY != y) {
      x = g_MenuPointerX;
      y = g_MenuPointerY;
      moves.push_back({frame, g_Now, g_MenuRow, g_MenuLevel, x, y});
    }
    act(frame);
    return frame < frames;
  });
  if (out) *out = r;
  return moves;
}

TEST(Menu, RowsMoveAtOnceThenOncePer400Ms) {
  harness::RunResult r;
  auto moves = Moves(
      [](int frame) {
        if (frame == 2) harness::PressKey(VK_DOWN);
        if (frame == 80) {
          harness::ReleaseKey(VK_DOWN);
          harness::PressKey(VK_UP);
        }
      },
      160, &r);
  EXPECT_TRUE(r.messageBoxes.empty());
  ASSERT_EQ(moves.size(), 4u);
  // The init's row time of 0 lets the first move through in the first frame
  // that sees the key.
  EXPECT_EQ(moves[0].frame, 3);
  EXPECT_EQ(moves[0].row, 1);
  EXPECT_EQ(moves[0].y, 50.0f);
  EXPECT_EQ(moves[1].row, 2);
  EXPECT_EQ(moves[1].y, 380.0f);
  EXPECT_GE(moves[1].now - moves[0].now, 400u);
  EXPECT_LT(moves[1].now - moves[0].now, 400u + 16u);
  // Up from the exit row: back over the gap, then to the level row.
  EXPECT_EQ(moves[2].row, 1);
  EXPECT_EQ(moves[2].y, 50.0f);
  EXPECT_EQ(moves[3].row, 0);
  EXPECT_EQ(moves[3].y, 0.0f);
  EXPECT_GE(moves[3].now - moves[2].now, 400u);
  EXPECT_LT(moves[3].now - moves[2].now, 400u + 16u);
  for (const Move& m : moves) EXPECT_EQ(m.x, 0.0f);
}

TEST(Menu, UpAndDownTogetherGoDownFromTheTopAndUpElsewhere) {
  auto moves = Moves(
      [](int frame) {
        if (frame == 2) harness::PressKey(VK_DOWN);
        if (frame == 3) harness::PressKey(VK_UP);
      },
      100);
  ASSERT_GE(moves.size(), 3u);
  EXPECT_EQ(moves[0].row, 1);  // Down alone
  EXPECT_EQ(moves[1].row, 0);  // both held: Up wins on row 1
  EXPECT_EQ(moves[2].row, 1);  // both held on row 0: only Down can move
}

TEST(Menu, Button1OnTheLevelRowOpensTheColumn) {
  harness::RunResult r;
  int columnAfterPress = -1;
  int button1AfterPress = -1;
  auto moves = Moves(
      [&](int frame) {
        if (frame == 3) harness::TapKey(kZ, 16, 8);
        if (frame == 4) {
          columnAfterPress = g_MenuColumnMode;
          button1AfterPress = g_Input[0].Button1;
        }
        if (frame == 6) harness::PressKey(VK_RIGHT);
        if (frame == 70) {
          harness::ReleaseKey(VK_RIGHT);
          harness::PressKey(VK_LEFT);
          harness::TapKey(kZ, 16, 8);  // does nothing in the column
          harness::PressKey(VK_DOWN);  // nor do the rows
        }
      },
      140, &r);
  EXPECT_EQ(columnAfterPress, 1);
  EXPECT_EQ(button1AfterPress, 0);  // cleared by the choice
  ASSERT_EQ(moves.size(), 5u);
  EXPECT_EQ(moves[0].x, 180.0f);
  EXPECT_EQ(moves[0].level, 0);
  EXPECT_EQ(moves[1].x, 300.0f);
  EXPECT_EQ(moves[1].level, 1);
  EXPECT_EQ(moves[2].x, 455.0f);
  EXPECT_EQ(moves[2].level, 2);
  EXPECT_GE(moves[2].now - moves[1].now, 400u);
  EXPECT_LT(moves[2].now - moves[1].now, 400u + 16u);
  EXPECT_EQ(moves[3].x, 300.0f);
  EXPECT_EQ(moves[4].x, 180.0f);
  EXPECT_GE(moves[4].now - moves[3].now, 400u);
  for (const Move& m : moves) {
    EXPECT_EQ(m.y, 0.0f);
    EXPECT_EQ(m.row, 0);
  }
  EXPECT_EQ(g_MenuColumnMode, 1);
}

TEST(Menu, Button2PutsEverythingBackEveryFrameItIsHeld) {
  FreshMenu();
  std::vector<float> x;
  harness::RunGame(Opts(), [&](int frame) {
    if (frame == 2) harness::TapKey(kZ, 16, 8);   // into the column
    if (frame == 5) harness::PressKey(VK_RIGHT);  // to normal
    if (frame == 8) harness::ReleaseKey(VK_RIGHT);
    if (frame == 12) harness::PressKey(kX);       // held from here
    if (frame == 15) harness::PressKey(VK_DOWN);  // each move is undone next frame
    if (frame >= 10) x.push_back(g_MenuPointerX + 1000 * g_MenuPointerY);
    if (frame == 60) {
      EXPECT_EQ(g_MenuColumnMode, 0);
      EXPECT_EQ(g_MenuLevel, 0);
      EXPECT_EQ(g_MenuRow, 0);
    }
    return frame < 60;
  });
  ASSERT_GE(x.size(), 30u);
  EXPECT_EQ(x[0], 300.0f);  // in the column on normal
  // From the frame that sees X on, the pointer is home at the end of every
  // frame but those in which a Down move was made after the reset.
  for (std::size_t i = 3; i < x.size(); ++i) EXPECT_TRUE(x[i] == 0.0f || x[i] == 50000.0f) << i;
  int downs = 0;
  for (std::size_t i = 3; i < x.size(); ++i) downs += x[i] != 0.0f;
  EXPECT_GE(downs, 2);  // moved every 400 ms, reset in the next frame
}

TEST(Menu, ChoicesOnTheOtherRows) {
  struct Case {
    int downs;   // rows down before Button1
    bool space;  // Space in the same frame
    int scene;   // scene number after that frame
  };
  for (Case c : {Case{1, false, 16}, Case{2, false, 0}, Case{1, true, 0}}) {
    SCOPED_TRACE(testing::Message() << c.downs << " " << c.space);
    FreshMenu();
    int after = -1, next = -1;
    int chooseAt = 2 + 30 * c.downs;
    harness::RunGame(Opts(), [&](int frame) {
      for (int d = 0; d < c.downs; ++d)
        if (frame == 2 + 30 * d) harness::TapKey(VK_DOWN, 16, 8);
      if (frame == chooseAt) {
        harness::TapKey(kZ, 16, 8);
        if (c.space) harness::TapKey(VK_SPACE, 16, 8);
      }
      if (frame == chooseAt + 1) after = g_FrameNo;
      if (frame == chooseAt + 2) next = g_FrameNo;
      return frame < chooseAt + 2;
    });
    EXPECT_EQ(after, c.scene);
    // The menu again starts from its init: back on row 0.
    EXPECT_EQ(next, c.scene + 1);
    if (c.scene == 16) {
      EXPECT_EQ(g_MenuRow, 0);
    }
  }
}

TEST(Menu, SpaceLeavesTheColumnButKeepsTheLevel) {
  FreshMenu();
  int scene = -1;
  harness::RunGame(Opts(), [&](int frame) {
    if (frame == 2) harness::TapKey(kZ, 16, 8);
    if (frame == 4) harness::PressKey(VK_RIGHT);
    if (frame == 40) harness::TapKey(VK_SPACE, 16, 8);
    if (frame == 41) scene = g_FrameNo;
    return frame < 41;
  });
  EXPECT_EQ(scene, 0);
  EXPECT_EQ(g_MenuLevel, 2);
  EXPECT_EQ(g_MenuColumnMode, 1);
}

TEST(Menu, Screens) {
  FreshMenu();
  std::vector<std::uint32_t> rows;
  harness::Box moved;
  harness::RunGame(Opts(), [&](int frame) {
    if (frame == 2) {
      harness::SaveScreen("menu_rows");
      rows = harness::Screen().argb;
    }
    if (frame == 3) harness::TapKey(kZ, 16, 8);
    if (frame == 5) harness::TapKey(VK_RIGHT, 16, 8);
    if (frame == 8) {
      harness::SaveScreen("menu_column");
      // The pointer stands on "normal", at (340, 50).
      EXPECT_NE(harness::Pixel(340, 50), harness::Pixel(340, 75));
      const auto& column = harness::Screen().argb;
      std::size_t i = 0;
      moved = harness::InkBox([&](std::uint32_t) {
        const bool differs = i < rows.size() && rows[i] != column[i];
        ++i;
        return differs;
      });
    }
    return frame < 8;
  });
  // Only the 32 x 32 pointer moved: from (40, 50) on the level row to
  // (340, 50) on "normal".
  EXPECT_TRUE(harness::Within(moved, {24, 34, 356, 66})) << moved;
  EXPECT_LT(moved.left, 56) << moved;
  EXPECT_GT(moved.right, 324) << moved;
}

}  // namespace
