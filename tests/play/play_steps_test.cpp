// The play steps that need no device: the box test, the schedule tables and
// the release condition, the blocks, the escape count.
#include <gtest/gtest.h>

#include <vector>

#include "play/play.h"

namespace {

// Corners run clockwise from the top left, so v[0] is the top left and v[2] the bottom right. The
// fields not set here, such as diffuse, start at zero.
SpriteQuad Box(float l, float t, float r, float b) {
  SpriteQuad q{};
  q.v[0].x = l;
  q.v[0].y = t;
  q.v[1].x = r;
  q.v[1].y = t;
  q.v[2].x = r;
  q.v[2].y = b;
  q.v[3].x = l;
  q.v[3].y = b;
  return q;
}

// Each number says how far that side moves inward; it is not a coordinate. Inset(0, 0, 10, 0) on a
// box from 0 to 40 leaves 0 to 30, which no longer reaches a box at 35 whose left inset of 6 moves
// it to 41.
RECT Inset(int l, int t, int r, int b) {
  RECT x;
  x.left = l;
  x.top = t;
  x.right = r;
  x.bottom = b;
  return x;
}

struct OverlapCase {
  const char* name;
  SpriteQuad a;
  RECT insetA;
  SpriteQuad b;
  RECT insetB;
  bool overlap;
};

TEST(QuadsOverlap, EdgesTruncationAndInsets) {
  const RECT none = Inset(0, 0, 0, 0);
  const std::vector<OverlapCase> cases = {
      {"right edge touches left edge", Box(0, 0, 10, 10), none, Box(10, 0, 20, 10), none, true},
      {"one pixel apart", Box(0, 0, 10, 10), none, Box(11, 0, 20, 10), none, false},
      {"bottom touches top", Box(0, 0, 10, 10), none, Box(0, 10, 10, 20), none, true},
      {"fraction below the edge is cut off", Box(0, 0, 10.99f, 10), none, Box(11, 0, 20, 10), none, false},
      // Truncation toward zero, not flooring: -0.5 counts as 0.
      {"negative corner truncates toward zero", Box(-20, 0, -0.5f, 10), none, Box(0, 0, 10, 10), none, true},
      {"insets shrink both boxes", Box(0, 0, 40, 40), Inset(0, 0, 10, 0), Box(35, 0, 60, 40), Inset(6, 0, 0, 0), false},
      {"insets leave touching boxes", Box(0, 0, 40, 40), Inset(0, 0, 10, 0), Box(25, 0, 60, 40), Inset(5, 0, 0, 0),
       true},
      {"contained", Box(0, 0, 100, 100), none, Box(40, 40, 50, 50), none, true},
      {"apart vertically", Box(0, 0, 10, 10), none, Box(0, 11, 10, 20), none, false},
  };
  for (const auto& c : cases) EXPECT_EQ(QuadsOverlap(c.a, c.insetA, c.b, c.insetB), c.overlap) << c.name;
}

TEST(QuadsOverlap, ObjectAgainstPartBoxes) {
  // Object at (300, 300): sprite half 24 with the object inset gives the
  // push box x - 4 to x + 14; the part box is centre +-17.
  SpriteQuad sprite = Box(276, 276, 324, 324);
  RECT obj = Inset(20, 20, 10, 10);
  RECT part = Inset(15, 15, 15, 15);
  // Part centre px: overlap while px - 17 <= 314 and px + 17 >= 296.
  auto partAt = [](float px, float py) { return Box(px - 32, py - 32, px + 32, py + 32); };
  // The object inset is lopsided, so the reach differs by side. The object spans 276 + 20 = 296 to
  // 324 - 10 = 314. A part at 331 starts at 331 - 32 + 15 = 314 and touches, while at 332 it
  // starts at 315. On the other side 279 ends at 296 and touches, and 278 ends at 295.
  EXPECT_TRUE(QuadsOverlap(sprite, obj, partAt(331, 300), part));
  EXPECT_FALSE(QuadsOverlap(sprite, obj, partAt(332, 300), part));
  EXPECT_TRUE(QuadsOverlap(sprite, obj, partAt(279, 300), part));
  EXPECT_FALSE(QuadsOverlap(sprite, obj, partAt(278, 300), part));
}

TEST(Schedule, StagesReleaseTheirObjectsInSlotOrder) {
  const int rows[3] = {44, 58, 64};
  // Stage 0 has more start positions than release rows: slots 44 to 49 get an x but have no row to
  // release them.
  const int starts[3] = {50, 58, 64};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(ReleaseRowCount[s], rows[s]);
    EXPECT_EQ(StartXCount[s], starts[s]);
    for (int r = 0; r < ReleaseRowCount[s]; ++r) {
      const ReleaseRow& row = ReleaseSchedule[s][r];
      EXPECT_EQ(row.slot, r);
      // The form bounds the first tick: Early rows lie in 1 to 44, Spanning rows in 45 to 59 and
      // Late rows in 1 to 51. A new row outside its form's range fails here.
      unsigned lo = row.form == Spanning ? 45 : 1;
      unsigned hi = row.form == Early ? 44 : row.form == Spanning ? 59 : 51;
      EXPECT_GE(row.firstTick, lo) << "stage " << s << " slot " << r;
      EXPECT_LE(row.firstTick, hi) << "stage " << s << " slot " << r;
    }
  }
  // Released and counted differ: 44/47, 58/57, 64/63.
  EXPECT_EQ(CountedObjects[0], 47);
  EXPECT_EQ(CountedObjects[1], 57);
  EXPECT_EQ(CountedObjects[2], 63);
}

TEST(Schedule, SpotValues) {
  const ReleaseRow& a = ReleaseSchedule[0][9];
  EXPECT_EQ(a.form, Early);
  EXPECT_EQ(a.firstTick, 22u);
  EXPECT_EQ(a.rise, 0.45f);
  EXPECT_EQ(a.pushY, 0.5f);
  const ReleaseRow& b = ReleaseSchedule[1][5];
  EXPECT_EQ(b.drift, -0.25f);
  EXPECT_EQ(b.pushX, 2.0f);
  const ReleaseRow& c = ReleaseSchedule[2][56];
  EXPECT_EQ(c.form, Late);
  EXPECT_EQ(c.firstTick, 30u);
  EXPECT_EQ(c.pushX, 100.0f);
  EXPECT_EQ(ReleaseSchedule[1][33].pushX, 0.0f);
  EXPECT_EQ(ReleaseSchedule[1][33].pushY, 0.0f);
  EXPECT_EQ(ReleaseSchedule[0][18].form, Spanning);
  EXPECT_EQ(ReleaseSchedule[0][26].form, Late);
  EXPECT_EQ(ReleaseSchedule[2][63].pushX, 0.05f);
  EXPECT_EQ(StartX[0][0], 250.0f);
  EXPECT_EQ(StartX[0][49], 350.0f);
  EXPECT_EQ(StartX[1][19], 305.0f);
  EXPECT_EQ(StartX[2][63], 465.0f);
}

struct DueCase {
  ReleaseForm form;
  unsigned firstTick;
  unsigned phase;
  unsigned tick;
  int state;
  bool due;
};

// Early needs its first tick to be reached in whichever phase runs, and states 3 and 4 hold it
// back. Spanning waits for its tick in phase 0 but is due from tick 0 in the later phases, where
// state 3 no longer stops it. Late is not due in phase 0, even at tick 59, and then waits for its
// tick in phases 1 and 2.
TEST(Schedule, ReleaseFormsAgainstThePhases) {
  const std::vector<DueCase> cases = {
      {Early, 5, 0, 4, 0, false},      {Early, 5, 0, 5, 0, true},      {Early, 5, 1, 4, 2, false},
      {Early, 5, 1, 5, 1, true},       {Early, 5, 2, 9, 3, false},     {Early, 5, 0, 9, 4, false},
      {Early, 5, 0, 9, 6, true},  // counted objects are called, and ignored by the object step
      {Spanning, 50, 0, 49, 0, false}, {Spanning, 50, 0, 50, 0, true}, {Spanning, 50, 0, 55, 3, false},
      {Spanning, 50, 1, 0, 0, true},   {Spanning, 50, 1, 0, 3, true},  {Spanning, 50, 2, 0, 4, true},
      {Late, 6, 0, 59, 0, false},      {Late, 6, 1, 5, 0, false},      {Late, 6, 1, 6, 0, true},
      {Late, 6, 2, 5, 1, false},       {Late, 6, 2, 6, 2, true},       {Late, 6, 1, 7, 3, false},
  };
  for (const auto& c : cases) {
    g_Phase = c.phase;
    g_Tick = c.tick;
    // The condition reads the phase, the tick and the slot's state from globals, so all three are
    // set for each case, and this slot must match the one in the row below.
    g_ObjState[7] = c.state;
    ReleaseRow row{7, c.form, c.firstTick, 0.3f, 0.0f, 1.0f, 0.4f};
    EXPECT_EQ(ReleaseRowDue(row), c.due) << "form " << c.form << " t " << c.firstTick << " phase " << c.phase
                                         << " tick " << c.tick << " state " << c.state;
  }
}

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every block first becomes a point at the origin, far from the aura. Block 5 then gets a real
    // box, so it is the only one that a hit by aura 3 can reach.
    for (int k = 0; k < kBlockCount; ++k) {
      g_BlockAlpha[k] = 255;
      g_BlockQuads[k] = Box(0, 0, 0, 0);
    }
    g_InsetAuraVsBlock = Inset(5, 5, 20, 20);
    g_InsetBlock = Inset(0, 0, 0, 0);
    g_BlockQuads[5] = Box(384, 99, 416, 131);
    // An aura at (400, 150): its block box reaches up to y 130.
    g_AuraQuads[3] = Box(370, 120, 430, 180);
  }
};

TEST_F(Blocks, FiveHitsTakeABlockToZero) {
  // A hit takes 51 off, and 5 x 51 = 255, so the fifth hit lands exactly on zero and the sixth
  // changes nothing. The alpha also goes into the top byte of the quad's white colour: 204 gives
  // 0xCCFFFFFF.
  const int expected[6] = {204, 153, 102, 51, 0, 0};
  for (int h = 0; h < 6; ++h) {
    HitBlocks(3);
    EXPECT_EQ(g_BlockAlpha[5], expected[h]) << "hit " << h + 1;
    EXPECT_EQ(g_BlockQuads[5].v[2].diffuse, (static_cast<DWORD>(expected[h]) << 24) | 0xFFFFFFu);
  }
  for (int k = 0; k < kBlockCount; ++k)
    if (k != 5) {
      EXPECT_EQ(g_BlockAlpha[k], 255) << k;
    }
}

TEST_F(Blocks, AHitNeverGoesBelowZero) {
  // 2 - 51 would be -49; the result is held at 0, which also keeps a negative number out of the
  // colour's alpha byte.
  g_BlockAlpha[5] = 2;
  HitBlocks(3);
  EXPECT_EQ(g_BlockAlpha[5], 0);
}

TEST_F(Blocks, AuraClearOfTheBlocksHitsNothing) {
  g_AuraQuads[3] = Box(370, 157, 430, 217);  // block box top y 162, blocks end at 131
  HitBlocks(3);
  EXPECT_EQ(g_BlockAlpha[5], 255);
}

// Even values climb by 2 and odd multiples of 3 by 3, which makes them even: 153 goes to 156, then
// 158. At 230 the next call jumps straight to 255.
TEST_F(Blocks, RegenerationSteps) {
  g_BlockAlpha[5] = 153;  // odd multiple of 3
  RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 156);
  RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 158);

  g_BlockAlpha[5] = 228;
  RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 230);
  EXPECT_EQ(g_BlockQuads[5].v[0].diffuse >> 24, 230u);
  RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 255);
  EXPECT_EQ(g_BlockQuads[5].v[0].diffuse >> 24, 230u);  // colour not rewritten at the jump

  g_BlockAlpha[5] = 0;
  RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 2);
}

// 206 - 51 = 155 is odd and no multiple of 3, so neither step applies and the value stays put
// however often the regeneration runs.
TEST_F(Blocks, OneFiftyFiveNeverRegenerates) {
  g_BlockAlpha[5] = 206;
  HitBlocks(3);
  ASSERT_EQ(g_BlockAlpha[5], 155);
  for (int n = 0; n < 1000; ++n) RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 155);
  // The usual path from a full block regenerates all the way.
  g_BlockAlpha[5] = 255;
  // 255 - 51 = 204 is even, so 13 calls bring it to 230 and the 14th to 255. The remaining calls
  // show that a full block is left alone, although 255 is itself an odd multiple of 3.
  HitBlocks(3);
  for (int n = 0; n < 1000; ++n) RegenBlocks();
  EXPECT_EQ(g_BlockAlpha[5], 255);
}

TEST(EscapeCount, OnlyTheCountedSlots) {
  for (int s = 0; s < 3; ++s) {
    g_Stage = s;
    g_EscapedCount = 0;
    // All slots are marked, also those past the counted ones, to show that the bound is exclusive:
    // in stage 0 slots 0 to 46 turn to ObjCounted and slot 47 stays ObjEscaped. That change of
    // state is what keeps the second call from adding them again.
    for (int i = 0; i < kObjectSlots; ++i) g_ObjState[i] = ObjEscaped;
    PlayEscapeCount();
    EXPECT_EQ(g_EscapedCount, CountedObjects[s]);
    EXPECT_EQ(g_ObjState[CountedObjects[s] - 1], ObjCounted);
    EXPECT_EQ(g_ObjState[CountedObjects[s]], ObjEscaped);
    PlayEscapeCount();
    EXPECT_EQ(g_EscapedCount, CountedObjects[s]) << "counted once";
  }
  // A stage number past the last of the three counts nothing, even with every slot escaped.
  g_Stage = 3;
  g_EscapedCount = 0;
  for (int i = 0; i < kObjectSlots; ++i) g_ObjState[i] = ObjEscaped;
  PlayEscapeCount();
  EXPECT_EQ(g_EscapedCount, 0);
}

TEST(Digits, CharToDigit) {
  EXPECT_EQ(CharToDigit('0'), 0);
  EXPECT_EQ(CharToDigit('9'), 9);
  // In ASCII '/' comes directly before '0', so this checks the lower edge of the digit range.
  EXPECT_EQ(CharToDigit('/'), -1);
}

}  // namespace
