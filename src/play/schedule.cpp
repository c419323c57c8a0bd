// The level design of the three stages: when each object starts to rise,
// how fast, which way it drifts and how hard a strike pushes it, and where
// each object starts.
#include "play/play.h"

namespace {

// The row position equals the slot number in all three tables, so walking a table from top to
// bottom steps the objects in slot order. Within each form the ticks never decrease, but Late rows
// start low again: slot 25 has tick 59 and slot 26 has tick 6, because Late rows also need phase
// 1. Keep the bound equal to the number of rows written. Missing rows are filled with zeros, which
// reads as slot 0, Early, tick 0, and would step slot 0 a second time in the same pass.
const ReleaseRow kReleaseStage0[44] = {
    {0, Early, 3, 0.3f, 0.0f, 1.0f, 0.4f},       {1, Early, 3, 0.3f, 0.0f, 1.0f, 0.4f},
    {2, Early, 7, 0.3f, 0.0f, 1.0f, 0.4f},       {3, Early, 7, 0.3f, 0.0f, 1.0f, 0.4f},
    {4, Early, 11, 0.3f, 0.0f, 1.0f, 0.3f},      {5, Early, 11, 0.3f, 0.0f, 1.0f, 0.3f},
    {6, Early, 16, 0.5f, 0.0f, 2.0f, 0.4f},      {7, Early, 17, 0.5f, 0.0f, 2.0f, 0.4f},
    {8, Early, 21, 0.4f, 0.0f, 3.0f, 0.7f},      {9, Early, 22, 0.45f, 0.0f, 1.0f, 0.5f},
    {10, Early, 26, 0.4f, 0.0f, 3.0f, 0.5f},     {11, Early, 27, 0.4f, 0.0f, 3.0f, 0.4f},
    {12, Early, 31, 0.3f, 0.0f, 2.0f, 0.4f},     {13, Early, 31, 0.3f, 0.0f, 2.0f, 0.4f},
    {14, Early, 33, 0.3f, 0.0f, 2.0f, 0.4f},     {15, Early, 38, 0.35f, 0.0f, 1.0f, 0.3f},
    {16, Early, 38, 0.35f, 0.0f, 1.0f, 0.3f},    {17, Early, 41, 0.37f, 0.0f, 1.0f, 0.4f},
    {18, Spanning, 45, 0.5f, 0.0f, 2.0f, 0.0f},  {19, Spanning, 45, 0.5f, 0.0f, 2.0f, 0.0f},
    {20, Spanning, 51, 0.55f, 0.0f, 3.0f, 0.2f}, {21, Spanning, 51, 0.55f, 0.0f, 3.0f, 0.2f},
    {22, Spanning, 57, 0.3f, 0.0f, 1.0f, 0.2f},  {23, Spanning, 57, 0.3f, 0.0f, 1.0f, 0.2f},
    {24, Spanning, 59, 0.3f, 0.0f, 2.0f, 0.3f},  {25, Spanning, 59, 0.3f, 0.0f, 2.0f, 0.3f},
    {26, Late, 6, 0.4f, 0.0f, 1.0f, 0.4f},       {27, Late, 7, 0.42f, 0.0f, 2.0f, 0.4f},
    {28, Late, 11, 0.45f, 0.0f, 2.0f, 0.3f},     {29, Late, 11, 0.49f, 0.0f, 3.0f, 0.3f},
    {30, Late, 16, 0.3f, 0.0f, 1.0f, 0.4f},      {31, Late, 18, 0.3f, 0.0f, 1.0f, 0.4f},
    {32, Late, 22, 0.35f, 0.0f, 1.0f, 0.2f},     {33, Late, 23, 0.35f, 0.0f, 1.0f, 0.3f},
    {34, Late, 25, 0.38f, 0.0f, 1.0f, 0.1f},     {35, Late, 29, 0.3f, 0.0f, 2.0f, 0.3f},
    {36, Late, 31, 0.4f, 0.0f, 1.0f, 0.0f},      {37, Late, 36, 0.3f, 0.0f, 2.0f, 0.4f},
    {38, Late, 38, 0.3f, 0.0f, 2.0f, 0.2f},      {39, Late, 39, 0.3f, 0.0f, 1.0f, 0.1f},
    {40, Late, 41, 0.3f, 0.0f, 1.0f, 0.1f},      {41, Late, 41, 0.3f, 0.0f, 1.0f, 0.1f},
    {42, Late, 46, 0.4f, 0.0f, 2.0f, 0.3f},      {43, Late, 48, 0.4f, 0.0f, 2.0f, 0.4f},
};
// Rows with the same form and tick form a wave: slots 13 to 16 all become due at tick 31 with the
// same rise. Slots 33 and 35 have both push values at zero, unlike the other rows here. Slots 0
// and 37 share tick 3 and differ in form, so changing a form can move an object to another part of
// the stage even when its tick stays the same.
const ReleaseRow kReleaseStage1[58] = {
    {0, Early, 3, 0.3f, 0.0f, 1.0f, 0.4f},        {1, Early, 5, 0.5f, 0.0f, 2.0f, 0.2f},
    {2, Early, 8, 0.4f, 0.0f, 1.0f, 0.1f},        {3, Early, 8, 0.4f, 0.0f, 1.0f, 0.1f},
    {4, Early, 9, 0.3f, 0.0f, 1.0f, 0.3f},        {5, Early, 14, 0.3f, -0.25f, 2.0f, 0.3f},
    {6, Early, 16, 0.5f, 0.1f, 2.0f, 0.4f},       {7, Early, 17, 0.2f, 0.0f, 2.0f, 0.4f},
    {8, Early, 21, 0.6f, -0.1f, 3.0f, 0.3f},      {9, Early, 21, 0.6f, -0.1f, 2.0f, 0.2f},
    {10, Early, 24, 0.4f, 0.3f, 3.0f, 0.5f},      {11, Early, 24, 0.3f, -0.1f, 3.0f, 0.4f},
    {12, Early, 26, 0.55f, 0.35f, 3.0f, 0.4f},    {13, Early, 31, 0.4f, 0.0f, 1.0f, 0.0f},
    {14, Early, 31, 0.4f, 0.0f, 1.0f, 0.0f},      {15, Early, 31, 0.4f, 0.0f, 1.0f, 0.0f},
    {16, Early, 31, 0.4f, 0.0f, 1.0f, 0.0f},      {17, Early, 33, 0.4f, 0.0f, 2.0f, 0.2f},
    {18, Early, 33, 0.4f, 0.0f, 2.0f, 0.2f},      {19, Early, 35, 0.6f, 0.0f, 2.0f, 0.4f},
    {20, Early, 35, 0.6f, 0.0f, 2.0f, 0.4f},      {21, Early, 41, 0.35f, 0.0f, 4.0f, 0.15f},
    {22, Early, 41, 0.35f, 0.0f, 4.0f, 0.15f},    {23, Early, 42, 0.35f, 0.0f, 3.0f, 0.2f},
    {24, Early, 42, 0.35f, 0.0f, 3.0f, 0.2f},     {25, Early, 43, 0.35f, 0.0f, 2.0f, 0.25f},
    {26, Early, 43, 0.35f, 0.0f, 2.0f, 0.25f},    {27, Early, 44, 0.35f, 0.0f, 1.0f, 0.3f},
    {28, Early, 44, 0.35f, 0.0f, 1.0f, 0.3f},     {29, Spanning, 49, 0.3f, 0.0f, 3.0f, 0.2f},
    {30, Spanning, 49, 0.3f, 0.0f, 3.0f, 0.2f},   {31, Spanning, 51, 0.5f, -0.3f, 1.0f, 0.1f},
    {32, Spanning, 51, 0.5f, 0.3f, 1.0f, 0.1f},   {33, Spanning, 53, 0.9f, 0.0f, 0.0f, 0.0f},
    {34, Spanning, 58, 0.2f, 0.05f, 1.0f, 0.0f},  {35, Spanning, 58, 0.2f, 0.0f, 0.0f, 0.0f},
    {36, Spanning, 58, 0.2f, -0.05f, 1.0f, 0.0f}, {37, Late, 3, 0.5f, 0.0f, 2.0f, 0.2f},
    {38, Late, 3, 0.5f, 0.0f, 2.0f, 0.2f},        {39, Late, 8, 0.4f, 0.3f, 2.0f, 0.05f},
    {40, Late, 8, 0.4f, 0.3f, 2.0f, 0.05f},       {41, Late, 8, 0.4f, 0.3f, 2.0f, 0.05f},
    {42, Late, 11, 0.6f, 0.0f, 2.0f, 0.3f},       {43, Late, 11, 0.6f, 0.0f, 2.0f, 0.3f},
    {44, Late, 11, 0.6f, 0.0f, 2.0f, 0.3f},       {45, Late, 16, 0.2f, 0.0f, 0.5f, 0.0f},
    {46, Late, 16, 0.2f, 0.0f, 0.5f, 0.0f},       {47, Late, 20, 0.2f, 0.0f, 0.5f, 0.0f},
    {48, Late, 24, 0.2f, 0.0f, 0.5f, 0.0f},       {49, Late, 28, 0.3f, 0.1f, 1.2f, 0.2f},
    {50, Late, 28, 0.3f, -0.1f, 1.2f, 0.2f},      {51, Late, 30, 0.35f, 0.0f, 2.0f, 0.1f},
    {52, Late, 33, 0.4f, 0.0f, 2.0f, 0.2f},       {53, Late, 33, 0.4f, 0.0f, 2.0f, 0.2f},
    {54, Late, 37, 0.4f, 0.0f, 2.0f, 0.2f},       {55, Late, 37, 0.4f, 0.0f, 2.0f, 0.2f},
    {56, Late, 43, 0.2f, 0.0f, 2.0f, 0.05f},      {57, Late, 51, 0.7f, 0.0f, 3.0f, 0.3f},
};
// Slots 56 to 61 come in pairs with equal tick, rise and drift, where only pushX differs: 100 for
// the even slot and 1 for the odd one. The highest slot used is 63. A new row must stay below
// kObjectSlots, which is 70, because the slot indexes the object arrays without a check.
const ReleaseRow kReleaseStage2[64] = {
    {0, Early, 1, 0.4f, 0.0f, 2.0f, 0.2f},      {1, Early, 1, 0.4f, 0.0f, 2.0f, 0.2f},
    {2, Early, 4, 0.5f, 0.2f, 3.0f, 0.2f},      {3, Early, 4, 0.5f, -0.2f, 3.0f, 0.2f},
    {4, Early, 7, 0.4f, 0.1f, 2.0f, 0.0f},      {5, Early, 7, 0.4f, 0.1f, 2.0f, 0.0f},
    {6, Early, 10, 0.4f, 0.1f, 2.0f, 0.1f},     {7, Early, 10, 0.4f, 0.1f, 2.0f, 0.1f},
    {8, Early, 13, 0.6f, 0.0f, 1.0f, 0.4f},     {9, Early, 13, 0.6f, 0.0f, 1.0f, 0.4f},
    {10, Early, 15, 0.4f, 0.0f, 0.0f, 0.2f},    {11, Early, 17, 0.4f, 0.0f, 1.0f, 0.2f},
    {12, Early, 19, 0.45f, 0.0f, 1.0f, 0.2f},   {13, Early, 21, 0.9f, -0.25f, 2.0f, 0.0f},
    {14, Early, 26, 0.4f, 0.0f, 3.0f, 0.0f},    {15, Early, 26, 0.4f, 0.0f, 3.0f, 0.0f},
    {16, Early, 28, 0.4f, 0.2f, 3.0f, 0.0f},    {17, Early, 28, 0.4f, -0.2f, 3.0f, 0.2f},
    {18, Early, 30, 0.4f, 0.0f, 3.0f, 0.2f},    {19, Early, 30, 0.4f, 0.0f, 3.0f, 0.3f},
    {20, Early, 34, 0.35f, 0.2f, 2.0f, 0.4f},   {21, Early, 36, 0.35f, 0.2f, 4.0f, 0.15f},
    {22, Early, 37, 0.5f, -0.3f, 4.0f, 0.15f},  {23, Early, 40, 0.3f, -0.1f, 2.0f, 0.0f},
    {24, Early, 40, 0.3f, 0.1f, 2.0f, 0.0f},    {25, Early, 42, 0.7f, 0.0f, 3.0f, 0.3f},
    {26, Early, 42, 0.7f, 0.0f, 3.0f, 0.3f},    {27, Spanning, 46, 0.6f, 0.3f, 2.0f, 0.3f},
    {28, Spanning, 46, 0.3f, 0.0f, 0.0f, 0.2f}, {29, Spanning, 46, 0.6f, -0.3f, 2.0f, 0.3f},
    {30, Spanning, 50, 0.7f, 0.0f, 2.0f, 0.3f}, {31, Spanning, 50, 0.7f, -0.3f, 2.0f, 0.3f},
    {32, Spanning, 54, 0.6f, 0.3f, 2.0f, 0.2f}, {33, Spanning, 54, 0.6f, 0.3f, 2.0f, 0.2f},
    {34, Spanning, 54, 0.4f, 0.0f, 0.0f, 0.0f}, {35, Spanning, 59, 0.5f, 0.0f, 3.0f, 0.1f},
    {36, Spanning, 59, 0.5f, 0.0f, 3.0f, 0.1f}, {37, Late, 1, 0.5f, 0.0f, 3.0f, 0.2f},
    {38, Late, 1, 0.5f, 0.0f, 3.0f, 0.2f},      {39, Late, 3, 0.5f, 0.0f, 2.0f, 0.2f},
    {40, Late, 3, 0.5f, 0.0f, 2.0f, 0.2f},      {41, Late, 8, 0.5f, 0.0f, 2.0f, 0.4f},
    {42, Late, 8, 0.5f, 0.0f, 2.0f, 0.4f},      {43, Late, 8, 0.5f, 0.0f, 2.0f, 0.4f},
    {44, Late, 9, 0.65f, 0.0f, 2.0f, 0.4f},     {45, Late, 9, 0.65f, 0.0f, 2.0f, 0.4f},
    {46, Late, 9, 0.65f, 0.0f, 2.0f, 0.4f},     {47, Late, 15, 0.55f, -0.3f, 0.2f, 0.2f},
    {48, Late, 15, 0.55f, -0.3f, 0.2f, 0.2f},   {49, Late, 20, 0.58f, 0.0f, 4.0f, 0.0f},
    {50, Late, 20, 0.58f, 0.0f, 4.0f, 0.0f},    {51, Late, 22, 0.65f, 0.0f, 3.0f, 0.0f},
    {52, Late, 22, 0.65f, 0.0f, 3.0f, 0.0f},    {53, Late, 23, 0.72f, 0.0f, 2.0f, 0.0f},
    {54, Late, 23, 0.72f, 0.0f, 2.0f, 0.0f},    {55, Late, 25, 0.7f, 0.0f, 1.0f, 0.0f},
    {56, Late, 30, 1.2f, 0.0f, 100.0f, 0.0f},   {57, Late, 30, 1.2f, 0.0f, 1.0f, 0.0f},
    {58, Late, 35, 1.5f, 0.0f, 100.0f, 0.0f},   {59, Late, 35, 1.5f, 0.0f, 1.0f, 0.0f},
    {60, Late, 39, 2.0f, 0.0f, 100.0f, 0.0f},   {61, Late, 39, 2.0f, 0.0f, 1.0f, 0.0f},
    {62, Late, 42, 0.2f, 0.0f, 0.05f, 0.0f},    {63, Late, 42, 0.2f, 0.0f, 0.05f, 0.0f},
};
// The entries carry no slot number, so their position is the only link to an object, and inserting
// a value shifts all those after it. This table holds 50 values against 44 schedule rows, which is
// why start positions have a count of their own.
const float kStartXStage0[50] = {
    250.0f, 350.0f, 390.0f, 460.0f, 510.0f, 580.0f, 260.0f, 530.0f, 300.0f, 530.0f, 570.0f, 260.0f, 310.0f,
    400.0f, 360.0f, 580.0f, 510.0f, 580.0f, 260.0f, 430.0f, 260.0f, 590.0f, 350.0f, 420.0f, 300.0f, 480.0f,
    490.0f, 590.0f, 260.0f, 360.0f, 530.0f, 460.0f, 280.0f, 410.0f, 330.0f, 570.0f, 450.0f, 300.0f, 540.0f,
    420.0f, 390.0f, 450.0f, 310.0f, 340.0f, 340.0f, 510.0f, 460.0f, 300.0f, 390.0f, 350.0f,
};
// One value for each of the 58 schedule rows, so a row added to or removed from the stage needs
// the same change here.
const float kStartXStage1[58] = {
    350.0f, 580.0f, 420.0f, 520.0f, 470.0f, 580.0f, 360.0f, 440.0f, 490.0f, 570.0f, 310.0f, 570.0f,
    240.0f, 270.0f, 340.0f, 510.0f, 580.0f, 390.0f, 460.0f, 305.0f, 545.0f, 280.0f, 570.0f, 320.0f,
    530.0f, 360.0f, 490.0f, 400.0f, 450.0f, 300.0f, 550.0f, 380.0f, 470.0f, 425.0f, 300.0f, 425.0f,
    550.0f, 370.0f, 480.0f, 270.0f, 340.0f, 410.0f, 440.0f, 510.0f, 580.0f, 270.0f, 590.0f, 590.0f,
    590.0f, 300.0f, 550.0f, 425.0f, 350.0f, 440.0f, 500.0f, 410.0f, 590.0f, 320.0f,
};
// The repeated 320 and 520 near the end, at positions 56 to 61, belong to the three pairs that
// differ only in pushX.
const float kStartXStage2[64] = {
    350.0f, 450.0f, 260.0f, 590.0f, 490.0f, 410.0f, 260.0f, 350.0f, 410.0f, 540.0f, 490.0f, 300.0f, 370.0f,
    490.0f, 270.0f, 580.0f, 270.0f, 580.0f, 270.0f, 580.0f, 270.0f, 370.0f, 490.0f, 390.0f, 460.0f, 280.0f,
    570.0f, 260.0f, 425.0f, 590.0f, 310.0f, 470.0f, 290.0f, 360.0f, 520.0f, 290.0f, 560.0f, 340.0f, 510.0f,
    300.0f, 550.0f, 350.0f, 450.0f, 550.0f, 300.0f, 400.0f, 500.0f, 480.0f, 570.0f, 270.0f, 580.0f, 320.0f,
    530.0f, 370.0f, 480.0f, 425.0f, 320.0f, 520.0f, 320.0f, 520.0f, 320.0f, 520.0f, 385.0f, 465.0f,
};

}  // namespace

// Indexed by g_Stage, as are the three arrays below, so all four must list the stages in the same
// order. A const object at namespace scope is private to its source file by default; the extern
// declarations in play.h are what let other files link to these.
const ReleaseRow* const ReleaseSchedule[3] = {kReleaseStage0, kReleaseStage1, kReleaseStage2};
// Loop bounds for ReleaseObjects. A count above the real table size would read past its end, and
// one below it would leave the last objects unstepped.
const int ReleaseRowCount[3] = {44, 58, 64};
const float* const StartX[3] = {kStartXStage0, kStartXStage1, kStartXStage2};
// The assertions below cover only the schedule tables, so a new bound on a start table must be
// copied here by hand.
const int StartXCount[3] = {50, 58, 64};

// These compare the declared bounds with literals, not with ReleaseRowCount or the number of rows
// written. Resizing a table means changing its bound, its count above and its assertion together.
static_assert(sizeof(kReleaseStage0) / sizeof(ReleaseRow) == 44);
static_assert(sizeof(kReleaseStage1) / sizeof(ReleaseRow) == 58);
static_assert(sizeof(kReleaseStage2) / sizeof(ReleaseRow) == 64);

// Answers for the current frame only and changes nothing. The tick is compared with >= because a
// due object is stepped again on each pass, not just released once.
bool ReleaseRowDue(const ReleaseRow& row) {
  int state = g_ObjState[row.slot];
  // Sinking and falling objects still count as present, since they need further steps to reach an
  // end state. ObjCounted is not in this test, so a slot in that state can be due again.
  bool gone = state == ObjEscaped || state == ObjCleared;
  switch (row.form) {
    // The phase is not read here. If the tick is lower in a later phase, the row stops being due
    // until firstTick is reached again; an object that must keep moving across the change needs
    // Spanning.
    case Early: return g_Tick >= row.firstTick && !gone;
    case Spanning:
      // From phase 1 on the object is stepped every frame, whatever its state:
      // the object step itself ignores the final states.
      if (g_Phase >= 1) return true;
      // Reached only in phase 0. For slot 18 of the first stage, tick 44 gives false and tick 45
      // gives true, while in phase 1 even tick 0 gives true through the test above.
      return g_Tick >= row.firstTick && !gone;
    // Without the phase test, slot 26 of the first stage would already rise at tick 6 of phase 0,
    // among the Early objects.
    case Late: return g_Phase >= 1 && g_Tick >= row.firstTick && !gone;
  }
  // Reached only if form holds a value outside the three enumerators; such a row is never due.
  return false;
}

void ReleaseObjects() {
  // The stage indexes arrays of three, so any other value must leave before the first lookup; no
  // object is stepped then.
  if (g_Stage < 0 || g_Stage > 2) return;
  const ReleaseRow* rows = ReleaseSchedule[g_Stage];
  // Each row sees the states as the rows before it left them this frame.
  for (int r = 0; r < ReleaseRowCount[g_Stage]; ++r) {
    const ReleaseRow& row = rows[r];
    // Test and step stay together for each row. Collecting the due rows first would miss state
    // changes made by earlier steps in the same pass. The four motion values are handed over on
    // every call, so UpdateObject gets them in whatever state the object is.
    if (ReleaseRowDue(row)) UpdateObject(row.slot, row.rise, row.drift, row.pushX, row.pushY);
  }
}
