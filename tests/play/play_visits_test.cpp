// Two visits of play in a row, through the real chain between them (F2 to
// the next conversation, its pages, back into play), without putting back
// what the first visit left: the values a stage start keeps carry over, the
// others start again.
#include <gtest/gtest.h>

#include <vector>

#include "play_fixture.h"
#include "scenes/story.h"

namespace {

using playtest::RunPlay;

// What the first visit left in the values a stage start keeps.
struct Left {
  int strikeStep = -1;
  int swingFrame = -1, swingSubstep = -1;
  int burstActive = -1, burstAlpha = -1;
  std::vector<int> spriteFrame, hitFrame;
  std::vector<DWORD> spriteTime, hitTime, auraTime;
  std::vector<int> auraFrame;
  DWORD scoreTime = 0;
};

Left Take() {
  Left l;
  l.strikeStep = g_StrikeStep;
  l.swingFrame = g_SwingFrame;
  l.swingSubstep = g_SwingSubstep;
  l.burstActive = g_BurstActive;
  l.burstAlpha = g_BurstAlpha;
  l.spriteFrame.assign(g_ObjSpriteFrame, g_ObjSpriteFrame + kObjectSlots);
  l.hitFrame.assign(g_ObjHitFrame, g_ObjHitFrame + kObjectSlots);
  l.auraFrame.assign(g_ObjAuraFrame, g_ObjAuraFrame + kObjectSlots);
  l.spriteTime.assign(g_ObjSpriteTime, g_ObjSpriteTime + kObjectSlots);
  l.hitTime.assign(g_ObjHitTime, g_ObjHitTime + kObjectSlots);
  l.auraTime.assign(g_ObjAuraTime, g_ObjAuraTime + kObjectSlots);
  l.scoreTime = g_ScoreTime;
  return l;
}

bool BeamDrawn() {
  const bool drawn = g_BeamQuad.v[0].y == 120.0f;
  g_BeamQuad.v[0].y = -1.0f;  // the beam quad keeps its corners: mark it as seen
  return drawn;
}

TEST(Visits, TheSecondVisitGoesOnWithWhatTheFirstLeft) {
  enum Step { First, Conversation, Second } step = First;
  int strikeFrame = -1;  // first visit: the frame that set the strike
  int alphaAtStrike = -1, alphaAfter = -1;
  Left left;
  int secondStart = -1;  // frame of the second visit's init
  int swingPress = -1, swingEnd = -1;
  int beams = 0;
  bool checkedStart = false;
  int burstAlphaAtStart = -1, burstActiveAtStart = -1;
  std::vector<int> auraAtStart, spriteAtStart, hitAtStart;
  std::vector<DWORD> spriteTimeAtStart, hitTimeAtStart, auraTimeAtStart;
  int strikeStepAtStart = -1, swingFrameAtStart = -1, swingSubstepAtStart = -1;
  DWORD scoreTimeAtStart = 0;

  RunPlay(
      0,
      [&](int f) {
        if (step == First) {
          if (f == 101) {
            g_Tick = 8;  // slots 0 to 3 are due
            g_ObjPos[0].x = 420.0f;
            g_ObjPos[0].y = 262.0f;  // right under the part: the strike pushes it
            g_ObjPos[1].y = 150.2f;  // about to reach the top line: it sinks and its aura bursts
            harness::TapKey('Z', 30);
          }
          if (strikeFrame < 0 && g_Swing != 0) {
            strikeFrame = f;
            alphaAtStrike = g_BurstAlpha;
          }
          if (strikeFrame > 0 && f == strikeFrame + 1) alphaAfter = g_BurstAlpha;
          // A second swing, cut off by F2 after its first step; the first
          // strike has taken one of its two steps.
          if (strikeFrame > 0 && f == strikeFrame + 8) {
            harness::TapKey('X', 20);
            harness::PressKey(VK_F2);
          }
          if (g_FrameNo == 26) {
            left = Take();
            step = Conversation;
          }
          return f < 400;
        }
        if (step == Conversation) {
          // Button 2 held turns a page every frame, once the init has cleared it.
          if (g_FrameNo == 27 && g_Story2State.Page == 0) {
            harness::ReleaseKey(VK_F2);
            harness::PressKey('X');
          }
          if (g_FrameNo == 3) {
            harness::ReleaseKey('X');
            step = Second;
            secondStart = f;
            strikeStepAtStart = g_StrikeStep;
            swingFrameAtStart = g_SwingFrame;
            swingSubstepAtStart = g_SwingSubstep;
            burstAlphaAtStart = g_BurstAlpha;
            burstActiveAtStart = g_BurstActive;
            auraAtStart.assign(g_ObjAuraFrame, g_ObjAuraFrame + kObjectSlots);
            spriteAtStart.assign(g_ObjSpriteFrame, g_ObjSpriteFrame + kObjectSlots);
            hitAtStart.assign(g_ObjHitFrame, g_ObjHitFrame + kObjectSlots);
            spriteTimeAtStart.assign(g_ObjSpriteTime, g_ObjSpriteTime + kObjectSlots);
            hitTimeAtStart.assign(g_ObjHitTime, g_ObjHitTime + kObjectSlots);
            auraTimeAtStart.assign(g_ObjAuraTime, g_ObjAuraTime + kObjectSlots);
            scoreTimeAtStart = g_ScoreTime;
            checkedStart = true;
            BeamDrawn();
          }
          return f < 600;
        }
        // The second visit, stage 1: its first swing after the intro.
        const int g = f - secondStart;
        if (g == 105) {
          harness::TapKey('Z', 30);
          swingPress = f + 1;  // the press is read in the next frame
        }
        if (BeamDrawn()) ++beams;
        if (swingPress > 0 && swingEnd < 0 && f >= swingPress && g_SwingAnim == 0) swingEnd = f;
        return g < 150;
      },
      false, 600000);

  // The very first burst of the program finds its alpha at 0: it resets in
  // its first frame and runs from the next.
  ASSERT_GT(strikeFrame, 0);
  EXPECT_EQ(alphaAtStrike, 255);
  EXPECT_EQ(alphaAfter, 250);

  ASSERT_TRUE(checkedStart) << "the chain came back into play";
  EXPECT_EQ(g_Stage, 1);
  ASSERT_EQ(left.strikeStep, 1) << "the first visit ended between the strike's two steps";
  ASSERT_EQ(left.burstActive, 1);
  ASSERT_GT(left.hitFrame[0], 0) << "the pushed object's hit effect stepped";
  ASSERT_EQ(left.auraFrame[1], 4) << "the sinking object's aura burst ran out";
  ASSERT_GT(left.spriteFrame[2], 0);

  // Kept: the strike step, the swing's frame and step, the burst, and every
  // object's sprite and hit frames and the times of all three animations.
  EXPECT_EQ(strikeStepAtStart, 1);
  EXPECT_EQ(swingFrameAtStart, left.swingFrame);
  EXPECT_EQ(swingSubstepAtStart, left.swingSubstep);
  EXPECT_EQ(burstActiveAtStart, 1);
  EXPECT_EQ(burstAlphaAtStart, left.burstAlpha - 5) << "the burst goes on from where it stood";
  EXPECT_EQ(spriteAtStart, left.spriteFrame);
  EXPECT_EQ(hitAtStart, left.hitFrame);
  EXPECT_EQ(spriteTimeAtStart, left.spriteTime);
  EXPECT_EQ(hitTimeAtStart, left.hitTime);
  EXPECT_EQ(auraTimeAtStart, left.auraTime);
  EXPECT_EQ(scoreTimeAtStart, left.scoreTime);
  // Starts again: every object's aura burst.
  EXPECT_EQ(auraAtStart, std::vector<int>(kObjectSlots, 0));

  // The second visit's first swing starts from the step the cut-off one
  // reached, and its strike ends at its first step: one beam.
  ASSERT_GT(swingEnd, 0);
  const int stepsTaken = left.swingFrame / 2 * 3 + left.swingSubstep;
  EXPECT_EQ(swingEnd - swingPress + 1, 9 - stepsTaken);
  EXPECT_EQ(g_Swing, 0);
  EXPECT_EQ(beams, 1);
}

}  // namespace
