// The play scene end to end: the intro, the play clock, the player's moves
// and swings, strikes and pushes, collisions, scoring, the gauge, and the
// two ends of a stage with their banners.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "play_fixture.h"

namespace {

using playtest::EffectCount;
using playtest::JumpToEnd;
using playtest::RunPlay;

// Windows key codes for letters equal their capital characters. In play, Z starts swing animation
// 1 and X animation 2.
constexpr int kZ = 'Z';
constexpr int kX = 'X';

TEST(PlayIntro, HundredFramesWithoutMovesOrInput) {
  bool checked = false;
  RunPlay(0, [&](int f) {
    // Both keys go down after the init frame and stay down through the whole intro. That way frame
    // 100 shows that they were ignored until then, not that they came late.
    if (f == 1) {
      harness::PressKey(VK_RIGHT);
      harness::PressKey(VK_F2);
    }
    if (f <= 99) {
      // The count drops by 2 a frame, so it is 2 after frame 99 and reaches 0 in frame 100, which
      // is already a playing frame.
      EXPECT_EQ(g_IntroCount, 200 - 2 * f) << f;
      EXPECT_EQ(g_PlayerDX, 0.0f) << f;
      EXPECT_EQ(g_FrameNo, 3) << "F2 is not read during the intro, frame " << f;
      EXPECT_EQ(g_Tick, 0u);
      EXPECT_EQ(g_TickFrames, 0u);
      for (int i = 0; i < kObjectSlots; ++i) EXPECT_EQ(g_ObjPos[i].y, 495.0f) << "slot " << i;
    }
    if (f == 100) {
      EXPECT_EQ(g_IntroCount, 0);
      // The first playing frame: the player quad still holds its reset
      // corners, so Right moves at once; F2 skips to the next conversation.
      EXPECT_EQ(g_PlayerDX, 4.0f);
      EXPECT_EQ(g_FrameNo, 26);
      EXPECT_EQ(g_TickFrames, 1u);
      checked = true;
      return false;
    }
    return true;
  });
  // The checks sit inside the hook, so a run that ended before frame 100 would otherwise pass
  // without having tested the first playing frame.
  EXPECT_TRUE(checked);
}

TEST(PlayClock, TickIsHundredCountedFramesAndObjectsStartOnTheirTick) {
  int firstMove = -1;
  RunPlay(0, [&](int f) {
    // Counting starts with frame 100, so frame 198 is the 99th counted frame and frame 199
    // completes the tick. The third tick is complete after frame 399. Objects move before the
    // clock advances within a frame, hence the first move in frame 400.
    if (f == 198) {
      EXPECT_EQ(g_TickFrames, 99u);
      EXPECT_EQ(g_Tick, 0u);
    }
    if (f == 199) {
      EXPECT_EQ(g_TickFrames, 0u);
      EXPECT_EQ(g_Tick, 1u);
    }
    if (firstMove < 0 && g_ObjPos[0].y != 495.0f) {
      firstMove = f;
      EXPECT_EQ(g_ObjPos[0].y, 495.0f - 0.3f);
      EXPECT_EQ(g_ObjPos[1].y, 495.0f - 0.3f) << "rows sharing a first tick start together";
      EXPECT_EQ(g_ObjPos[2].y, 495.0f);
      EXPECT_EQ(g_Tick, 3u);
    }
    return f < 420;
  });
  EXPECT_EQ(firstMove, 400) << "tick 3 is reached at the end of frame 399";
}

TEST(PlayClock, PhasesAndTheEndTest) {
  RunPlay(0, [&](int f) {
    if (f == 150) {
      // Tick 59 with 99 frames is the last moment of a phase: one more frame completes the 60th
      // tick, and the clock starts the next phase at tick 0. JumpToEnd does the same one phase
      // later, and the end test runs in the very frame that enters phase 2.
      g_Tick = 59;
      g_TickFrames = 99;
    }
    if (f == 151) {
      EXPECT_EQ(g_Phase, 1u);
      EXPECT_EQ(g_Tick, 0u);
      EXPECT_EQ(g_PlayResult, 0) << "no end test in phase 1";
      JumpToEnd();
    }
    if (f == 152) {
      EXPECT_EQ(g_Phase, 2u);
      EXPECT_EQ(g_PlayResult, 1) << "gauge untouched: game over";
      EXPECT_EQ(g_GameOverShown, 1);
      return false;
    }
    return true;
  });
}

TEST(PlayerMoves, LimitsOfThePlayerAndThePart) {
  RunPlay(0, [&](int f) {
    if (f == 100) {
      harness::PressKey(VK_LEFT);
      harness::PressKey(VK_UP);
    }
    // At 4 px a frame, 100 frames are far more than the 152 and 96 px to these limits. The way
    // back is 328 px across and 280 px down, which takes 82 and 70 frames, so the 120 frames up to
    // the next check are enough too.
    if (f == 200) {
      EXPECT_EQ(g_PlayerDX, -152.0f);
      EXPECT_EQ(g_PartDY, -96.0f);
      harness::ReleaseKey(VK_LEFT);
      harness::ReleaseKey(VK_UP);
      harness::PressKey(VK_RIGHT);
      harness::PressKey(VK_DOWN);
    }
    if (f == 320) {
      EXPECT_EQ(g_PlayerDX, 176.0f);
      EXPECT_EQ(g_PartDY, 184.0f);
      EXPECT_EQ(g_PartQuad.v[0].y, 218.0f + 184.0f);
      return false;
    }
    return true;
  });
}

TEST(PlayerMoves, WalkAnimatesWithFootsteps) {
  RunPlay(0, [&](int f) {
    if (f == 110) harness::PressKey(VK_RIGHT);
    if (f == 160) {
      // 50 frames of 16 ms: a walk step every 120 ms (8 frames).
      EXPECT_GE(EffectCount("raiwalk.wav"), 2);
      EXPECT_EQ(g_PlayerQuad.v[0].v, 0.125f) << "walking-right row";
      EXPECT_EQ(g_Idle, 0);
      return false;
    }
    return true;
  });
}

TEST(PlayerMoves, IdleAfterTwoHundredStillFrames) {
  int idleAgain = -1;
  RunPlay(0, [&](int f) {
    if (f == 1) {
      EXPECT_EQ(g_Idle, 1);
    }
    if (f == 110) harness::TapKey(VK_RIGHT, 30);
    if (f == 115) {
      EXPECT_EQ(g_Idle, 0);
    }
    // Frames up to 115 are left out because the player is already idle before the tap; only the
    // return to idle counts. The 200 still frames start shortly after frame 110, which puts the
    // return a little past 310.
    if (f > 115 && idleAgain < 0 && g_Idle == 1) idleAgain = f;
    return f < 400;
  });
  EXPECT_GT(idleAgain, 300);
  EXPECT_LT(idleAgain, 320);
}

// anim is expected twice: in g_SwingAnim while the swing runs, then in g_Swing once it has become
// a strike. row is the texture row of the swing.
struct SwingCase {
  std::vector<int> keys;
  int anim;
  float row;
};

TEST(Swing, NineStepsThenTwoStrikeStepsWithTheBeam) {
  const std::vector<SwingCase> cases = {
      {{kZ}, 1, 0.375f}, {{kX}, 2, 0.25f}, {{kZ, kX}, 1, 0.375f},  // Button1 clears Button2 first
  };
  for (const auto& c : cases) {
    int start = -1, strike = -1, end = -1;
    std::vector<int> beams;
    DWORD strikeNow = 0;
    RunPlay(0, [&](int f) {
      if (f == 120)
        for (int k : c.keys) harness::TapKey(k, 30);
      if (start < 0 && g_SwingAnim != 0) {
        start = f;
        EXPECT_EQ(g_SwingAnim, c.anim);
        EXPECT_EQ(g_SwingRow, c.row);
        EXPECT_EQ(EffectCount("swing.wav"), 1);
      }
      if (g_BeamQuad.v[0].y == 120.0f) {
        beams.push_back(f);
        // The beam follows the player sideways but its lower end follows the part, so the two
        // offsets come from different variables.
        EXPECT_EQ(g_BeamQuad.v[0].x, 410.0f + g_PlayerDX);
        EXPECT_EQ(g_BeamQuad.v[2].y, 257.0f + g_PartDY);
      }
      // The quad keeps its corners when no beam is placed. Spoiling the top after each frame means
      // that a value of 120 in the next hook can only come from the frame just played.
      g_BeamQuad.v[0].y = -1.0f;
      if (strike < 0 && g_Swing != 0) {
        strike = f;
        strikeNow = g_Now;
        EXPECT_EQ(g_Swing, c.anim);
        EXPECT_EQ(g_SwingAnim, 0);
      }
      if (strike >= 0 && end < 0 && g_Swing == 0) {
        end = f;
        // The strike ends in the first frame at which 200 ms have passed. With frames of 16 ms
        // that is the 13th, at 208 ms, and the upper bound allows less than one frame of delay.
        EXPECT_GE(g_Now - strikeNow, 200u);
        EXPECT_LT(g_Now - strikeNow, 216u);
      }
      return f < 200;
    });
    ASSERT_GE(start, 0);
    EXPECT_EQ(strike, start + 8) << "the ninth step sets the strike";
    ASSERT_EQ(beams.size(), 2u);
    // The beam shows in exactly two frames, the one that sets the strike and the one that ends it,
    // not in those between.
    EXPECT_EQ(beams[0], strike);
    EXPECT_EQ(beams[1], end);
  }
}

// Calls the object step by hand, on a slot the stage never releases.
struct PushCase {
  const char* name;
  int swing;
  float x, drift, pushX;
  float expectX;
};

// The left limit is applied twice around the push. In the second case 281 - 5 = 276 is first
// raised to 280 and then pushed to 290; a single clamp at the end would give 286. In the first
// case 300 - 30 = 270 ends at 280, and in the third 580 + 10 = 590 ends at 585.
TEST(Push, SideClampsAroundTheSpriteStep) {
  const std::vector<PushCase> cases = {
      {"pushed left past 280", 1, 300, 0, 30, 280},
      {"drift below 280 is clamped before the right push", 2, 281, -5, 10, 290},
      {"pushed right past 585 is clamped at the end", 2, 580, 0, 10, 585},
      {"no strike, no push", 0, 400, 0, 10, 400},
  };
  RunPlay(0, [&](int f) {
    if (f < 150) return true;
    for (const auto& c : cases) {
      const int i = 65;
      g_ObjState[i] = ObjRising;
      g_ObjPos[i].x = c.x;
      g_ObjPos[i].y = 300.0f;
      // The part right on the object: the sprite box overlaps it.
      PlaceQuad(g_PartQuad, g_UnitQuad, 32, 32, c.x + 5, 305.0f);
      g_Swing = c.swing;
      UpdateObject(i, 0.3f, c.drift, c.pushX, 0.4f);
      EXPECT_EQ(g_ObjPos[i].x, c.expectX) << c.name;
      // The rise is taken off first and the push added after it, in two float steps as in the
      // object step. Folding them into one constant could round differently and break the exact
      // comparison.
      float y = 300.0f - 0.3f;
      if (c.swing != 0) y += 0.4f;
      EXPECT_EQ(g_ObjPos[i].y, y) << c.name;
      // The sprite box was placed before the move.
      EXPECT_EQ(g_ObjectQuads[i].v[0].x, c.x - 24.0f) << c.name;
    }
    g_Swing = 0;
    return false;
  });
}

TEST(Push, StrikeInPlayPushesAndSoundsTheHit) {
  RunPlay(0, [&](int f) {
    if (f == 120) {
      // An object right under the part (420, 250).
      g_ObjPos[0].x = 420.0f;
      g_ObjPos[0].y = 260.0f;
      // Slot 0 has its first tick at 3, so tick 5 makes it due at once. From then on the play
      // frames themselves move it, collide it and push it.
      g_Tick = 5;
    }
    if (f == 122) harness::TapKey(kX, 30);
    if (f == 160) {
      EXPECT_GT(g_ObjPos[0].x, 420.0f) << "pushed right";
      EXPECT_GE(EffectCount("sanz.wav"), 1);
      return false;
    }
    return true;
  });
}

struct CollideCase {
  const char* name;
  float otherY;
  int stateA, stateOther;
  bool collide;
};

TEST(Collide, MidFieldWindowAndSinkingObjects) {
  const std::vector<CollideCase> cases = {
      {"other at 150", 150.0f, ObjRising, ObjRising, false},
      {"other just below 150", 150.01f, ObjRising, ObjRising, true},
      {"other at 469.9", 469.9f, ObjRising, ObjRising, true},
      {"other at 470", 470.0f, ObjRising, ObjRising, false},
      {"tested object sinking", 300.0f, ObjSinking, ObjRising, false},
      {"other sinking", 300.0f, ObjRising, ObjSinking, false},
      {"falling into a rising one", 300.0f, ObjFalling, ObjRising, true},
  };
  RunPlay(0, [&](int f) {
    if (f < 120) return true;
    for (const auto& c : cases) {
      for (int i = 0; i < kObjectSlots; ++i) {
        // Everything is parked first: y 495 lies outside the window and the auras sit far above
        // the screen. Only slots 60 and 61, which stage 0 does not release, can then meet.
        // Clearing the collision counts lets the cries sound again in each case.
        g_ObjPos[i].y = 495.0f;
        PlaceQuad(g_AuraQuads[i], g_UnitQuad, 30, 30, 0, -500);
        g_ObjCollideCount[i] = 0;
      }
      const int a = 60, b = 61;
      g_ObjState[a] = c.stateA;
      g_ObjState[b] = c.stateOther;
      g_ObjPos[a].y = 300.0f;
      // Only the position changes between cases; the quads below stay in contact throughout. The
      // outcome therefore depends on the window, which excludes both its ends, 150 and 470, and on
      // the two states.
      g_ObjPos[b].y = c.otherY;
      PlaceQuad(g_ObjectQuads[a], g_UnitQuad, 24, 24, 300, 300);
      // Sprite box 300 +-16 against the aura box 338 -22: touching.
      PlaceQuad(g_AuraQuads[b], g_UnitQuad, 30, 30, 338, 300);
      plat::dmusic::ClearPlayLog();
      CollideObjects(a);
      EXPECT_EQ(g_ObjState[b] == ObjFalling && g_ObjState[a] == ObjFalling, c.collide) << c.name;
      EXPECT_EQ(EffectCount("bab02.wav"), c.collide ? 2 : 0) << c.name;
      if (c.collide) {
        // A repeated contact still raises the collision count to 2 but adds no sound: the two
        // cries in the log are one for each object of the pair.
        CollideObjects(a);
        EXPECT_EQ(g_ObjCollideCount[a], 2) << c.name;
        EXPECT_EQ(EffectCount("bab02.wav"), 2) << "the cry plays once per object: " << c.name;
      }
    }
    // One pixel further: no contact.
    PlaceQuad(g_AuraQuads[61], g_UnitQuad, 30, 30, 339, 300);
    // The last case left both objects falling, so they must rise again before this check means
    // anything. The sprite box ends at 316 and the aura box now starts at 339 - 22 = 317.
    g_ObjState[60] = g_ObjState[61] = ObjRising;
    g_ObjPos[61].y = 300.0f;
    CollideObjects(60);
    EXPECT_EQ(g_ObjState[61], ObjRising);
    return false;
  });
}

// With three objects falling, each one's step pays 12 x 3 = 36, so a full frame pays 3 x 36 = 108,
// which is 12 x 3 squared.
TEST(Score, TwelveTimesKSquaredPerFrameWhileKFall) {
  std::vector<int> scores;
  RunPlay(0, [&](int f) {
    if (f == 120) {
      g_Tick = 8;  // slots 0 to 3 are due
      // The spacing of 130 and 140 px keeps the aura boxes, 30 px to each side, clear of one
      // another, so no collision disturbs the count.
      const float xs[3] = {290, 420, 560};
      for (int i = 0; i < 3; ++i) {
        g_ObjState[i] = ObjFalling;
        g_ObjPos[i].x = xs[i];
        g_ObjPos[i].y = 200.0f;
        PlaceQuad(g_AuraQuads[i], g_UnitQuad, 30, 30, xs[i], 200);
      }
      // Slot 3 is due at this tick as well; as a cleared object it stays out of the scoring.
      g_ObjState[3] = ObjCleared;
      g_Score = 0;
    }
    if (f > 120 && f <= 126) scores.push_back(g_Score);
    if (f == 126) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(g_ObjFallFrames[i], 6);
      EXPECT_EQ(EffectCount("voiceact02.wav"), 3) << "one fall cry each";
      return false;
    }
    return true;
  });
  ASSERT_EQ(scores.size(), 6u);
  EXPECT_EQ(scores[0], 36);  // the first step pays only the first object's count
  for (size_t k = 1; k < scores.size(); ++k) EXPECT_EQ(scores[k] - scores[k - 1], 108) << k;
}

// Both amounts are in pixels of the gauge's top edge: an escape moves it up, towards 250, and a
// landing moves it down, towards 480.
struct GaugeCase {
  int stage;
  float escape, landing;
};

TEST(Gauge, EscapeAndLandingByStageWithClamps) {
  const std::vector<GaugeCase> cases = {{0, 5.0f, 7.5f}, {1, 6.0f, 6.5f}, {2, 8.0f, 5.5f}};
  for (const auto& c : cases) {
    RunPlay(c.stage, [&](int f) {
      if (f < 120) return true;
      // The largest stage releases slots 0 to 63, so slot 66 is moved by these calls alone in all
      // three stages.
      const int i = 66;
      // The gauge is kept in the top two corners of static quad 8, and g_GaugeTop follows when an
      // object escapes or lands. Setting g_GaugeTop alone would not move the bar; both corners
      // change together so that its top stays level.
      auto setTop = [](float t) { g_StaticQuads[8].v[0].y = g_StaticQuads[8].v[1].y = t; };
      // An escape: a sinking object reaches y 500.
      setTop(300.0f);
      g_ObjState[i] = ObjSinking;
      g_ObjPos[i].y = 499.0f;
      // A running count of falling objects is put in place to show that an escape wipes it.
      g_ScoreCount = 5;
      plat::dmusic::ClearPlayLog();
      UpdateObject(i, 0.3f, 0, 1, 0);
      EXPECT_EQ(g_ObjState[i], ObjEscaped);
      EXPECT_EQ(g_GaugeTop, 300.0f - c.escape) << "stage " << c.stage;
      EXPECT_EQ(g_StaticQuads[8].v[1].y, g_GaugeTop);
      EXPECT_EQ(g_ScoreCount, 0);
      EXPECT_EQ(EffectCount("gaugeup.wav"), 1);
      // A landing: a falling object reaches y 500.
      setTop(300.0f);
      g_ObjState[i] = ObjFalling;
      g_ObjPos[i].y = 498.5f;
      UpdateObject(i, 0.3f, 0, 1, 0);
      EXPECT_EQ(g_ObjState[i], ObjCleared);
      EXPECT_EQ(g_ObjPos[i].y, 600.0f);
      EXPECT_EQ(g_GaugeTop, 300.0f + c.landing) << "stage " << c.stage;
      // Clamps at both ends of the bar.
      setTop(252.0f);
      g_ObjState[i] = ObjSinking;
      g_ObjPos[i].y = 499.0f;
      UpdateObject(i, 0.3f, 0, 1, 0);
      // Even the smallest steps overshoot here: 252 - 5 = 247 is held at 250, and below, 478 + 5.5
      // = 483.5 is held at 480.
      EXPECT_EQ(g_GaugeTop, 250.0f);
      setTop(478.0f);
      g_ObjState[i] = ObjFalling;
      g_ObjPos[i].y = 499.0f;
      UpdateObject(i, 0.3f, 0, 1, 0);
      EXPECT_EQ(g_GaugeTop, 480.0f);
      return false;
    });
  }
}

TEST(Gauge, ObjectReachingTheTopLineSinksAndFlashes) {
  RunPlay(0, [&](int f) {
    if (f == 120) {
      g_Tick = 4;
      g_ObjPos[0].y = 150.2f;  // rises 0.3: at 149.9 it starts to sink
      // One rise of 0.3 leaves this object at 150.01, still below the line on the screen, so it
      // turns one frame after slot 0. By then slot 0 has already sunk by 1 px and begun its flash.
      g_ObjPos[1].y = 150.31f;
    }
    if (f == 121) {
      EXPECT_EQ(g_ObjState[0], ObjSinking);
      EXPECT_EQ(g_ObjState[1], ObjRising);
    }
    if (f == 122) {
      EXPECT_EQ(g_ObjState[1], ObjSinking);
      EXPECT_EQ(g_ObjPos[0].y, (150.2f - 0.3f) + 1.0f);
      EXPECT_EQ(g_ObjFlashAlpha[0], 248);
      EXPECT_EQ(g_ObjFlashSize[0], 2.0f);
      return false;
    }
    return true;
  });
}

TEST(GameOver, FallLandBreakAndTitleAtTheirFrames) {
  int begin = -1, land = -1, brk = -1, title = -1;
  std::vector<int> ys;
  RunPlay(0, [&](int f) {
    if (f == 150) JumpToEnd();
    if (begin < 0 && g_GameOverShown) begin = f;
    if (begin >= 0 && ys.size() < 16) ys.push_back(g_GameOverY);
    if (land < 0 && EffectCount("pos.wav") == 1) land = f;
    if (brk < 0 && EffectCount("gata.wav") == 1) brk = f;
    if (begin >= 0 && f > begin) {
      EXPECT_EQ(g_Score, 0);
    }
    if (g_FrameNo == 0 && title < 0) title = f;
    // Scene 0 is only the request to go to the title, noted above. Waiting for scene 1 lets the
    // run go on past the change, so a sound played twice would still be caught.
    if (g_FrameNo == 1) {
      EXPECT_EQ(EffectCount("pos.wav"), 1);
      EXPECT_EQ(EffectCount("gata.wav"), 1);
      return false;
    }
    return f < 600;
  });
  ASSERT_EQ(begin, 151);
  ASSERT_GE(ys.size(), 15u);
  const int expect[5] = {-195, -185, -170, -150, -125};
  // The fall starts at -200 and each step is 5 px longer than the one before: +5, +10, +15. After
  // 14 steps that is -200 + 5 x 105 = 325, the landing height.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ys[k], expect[k]);
  EXPECT_EQ(ys[13], 325) << "falls for 14 frames";
  EXPECT_EQ(land, begin + 14) << "lands in the 15th";
  EXPECT_EQ(brk, land + 49) << "breaks in the 50th landed frame";
  EXPECT_EQ(title, brk + 51);
  EXPECT_EQ(g_GameOverBreakFrames, 52);
}

TEST(GameOver, BannerCorners) {
  RunPlay(0, [&](int f) {
    if (f < 120) return true;
    // While the wait is not zero the banner is drawn whole and the break counter stands still. It
    // is centred at x 300 and 100 px above g_GameOverY, so 300 gives a top of 200 - 48 = 152. The
    // position arguments, all 0 here, play no part for element 5.
    g_GameOverY = 300;
    g_GameOverWait = 5;
    g_GameOverBreakFrames = 0;
    DrawBanner(255, 0, 0, 0, 0, 5);
    const SpriteVertex* v = g_BannerQuads[5].v;
    EXPECT_EQ(v[0].x, 156.0f);
    EXPECT_EQ(v[0].y, 152.0f);
    EXPECT_EQ(v[2].x, 444.0f);
    EXPECT_EQ(v[2].y, 248.0f);
    EXPECT_EQ(g_GameOverBreakFrames, 0);
    // With the wait over, each corner is shifted on its own, the first by +30, -30. Two draws give
    // the same corners as one would, since the shift starts from the whole banner each time; only
    // the counter adds up.
    g_GameOverWait = 0;
    DrawBanner(255, 0, 0, 0, 0, 5);
    DrawBanner(255, 0, 0, 0, 0, 5);
    const float expect[4][2] = {{186, 122}, {454, 182}, {414, 278}, {136, 218}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k].x, expect[k][0]);
      EXPECT_EQ(v[k].y, expect[k][1]);
    }
    EXPECT_EQ(g_GameOverBreakFrames, 2);
    // The fading banners: element 0 and the stage's figure turn grey.
    g_Stage = 1;
    SetQuadColor(g_BannerQuads[1], 0xFFFFFFFF);
    SetQuadColor(g_BannerQuads[3], 0xFFFFFFFF);
    // The stage's figure is element 1 + g_Stage, so stage 1 colours element 2 and must leave 1 and
    // 3 white. These banners put the value 128 = 0x80 in all four bytes, whereas element 4 below
    // changes its alpha alone.
    DrawBanner(128, 10, 10, 100, 100, 0);
    EXPECT_EQ(g_BannerQuads[0].v[3].diffuse, 0x80808080u);
    EXPECT_EQ(g_BannerQuads[2].v[0].diffuse, 0x80808080u);
    EXPECT_EQ(g_BannerQuads[1].v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(g_BannerQuads[3].v[0].diffuse, 0xFFFFFFFFu);
    g_Stage = 0;
    DrawBanner(250, 144, 48, 320, 240, 4);
    EXPECT_EQ(g_BannerQuads[4].v[1].diffuse, 0xFAFFFFFFu);
    // 256 does not fit in the alpha byte, so the quad comes out fully transparent rather than
    // opaque.
    PlayDrawFade(256, 320, 240, 320, 240);
    EXPECT_EQ(g_FadeQuad.v[0].diffuse, 0x00FFFFFFu);
    return false;
  });
}

TEST(Clear, NinetyNineFramesOfFadeThenTheResultScreen) {
  int begin = -1, leave = -1;
  std::vector<int> alphas;
  RunPlay(0, [&](int f) {
    if (f == 150) {
      JumpToEnd();
      // 425 is the lowest gauge value that still clears the stage. It has to be in place before
      // the next frame, because that frame runs the end test.
      g_StaticQuads[8].v[0].y = g_StaticQuads[8].v[1].y = 425.0f;
    }
    if (begin < 0 && g_PlayResult == 2) begin = f;
    // The frame that leaves is recorded too, as leave is set only afterwards; that makes 99 values
    // for a distance of 98 frames. The alpha climbs by 5 to 245 at index 48, holds for one frame
    // and falls by 5 to 0 at index 98.
    if (begin >= 0 && leave < 0) alphas.push_back(g_ClearAlpha);
    if (leave < 0 && g_FrameNo == 18) {
      leave = f;
      return false;
    }
    return f < 400;
  });
  EXPECT_EQ(begin, 151);
  EXPECT_EQ(leave, begin + 98);
  ASSERT_EQ(alphas.size(), 99u);
  EXPECT_EQ(alphas.front(), 5);
  EXPECT_EQ(alphas[48], 245);
  EXPECT_EQ(alphas[49], 245);
  EXPECT_EQ(alphas.back(), 0);
  EXPECT_EQ(g_GameOverShown, 0);
}

// The result is decided anew from the gauge while a banner runs, and each banner keeps its own
// progress. Frames 151 to 170 bring the fade to 20 x 5 = 100, the next five move only the
// game-over banner, and five more after the second turn take the fade on to 125.
TEST(Clear, ResultTurnsWhileABannerShows) {
  RunPlay(0, [&](int f) {
    auto setTop = [](float t) { g_StaticQuads[8].v[0].y = g_StaticQuads[8].v[1].y = t; };
    if (f == 150) {
      JumpToEnd();
      setTop(430.0f);
    }
    if (f == 170) {
      EXPECT_EQ(g_PlayResult, 2);
      EXPECT_EQ(g_ClearAlpha, 100);
      setTop(420.0f);  // an escape during the fade
    }
    if (f == 175) {
      EXPECT_EQ(g_PlayResult, 1);
      EXPECT_EQ(g_GameOverShown, 1);
      EXPECT_EQ(g_ClearAlpha, 100) << "the clear fade stops";
      EXPECT_EQ(g_GameOverY, -200 + 5 * 15);
      setTop(425.0f);  // a landing during the fall
    }
    if (f == 180) {
      EXPECT_EQ(g_PlayResult, 2);
      EXPECT_EQ(g_ClearAlpha, 125) << "the fade goes on";
      EXPECT_EQ(g_GameOverShown, 1) << "the game-over banner stays drawn";
      EXPECT_EQ(g_GameOverY, -125) << "where it stood";
      return false;
    }
    return true;
  });
}

TEST(Leave, F1ToTitleF2ToTheNextConversation) {
  struct Case {
    int stage;
    std::vector<int> keys;
    int scene;
  };
  // The next conversation is scene 26 plus twice the stage number. In the last case both keys are
  // down, and F2 wins over F1.
  const std::vector<Case> cases = {
      {0, {VK_F1}, 0}, {0, {VK_F2}, 26}, {1, {VK_F2}, 28}, {2, {VK_F2}, 30}, {2, {VK_F1, VK_F2}, 30},
  };
  for (const auto& c : cases) {
    int seen = -1;
    RunPlay(c.stage, [&](int f) {
      if (f == 110)
        for (int k : c.keys) harness::PressKey(k);
      if (f > 110 && g_FrameNo != 3) {
        seen = g_FrameNo;
        return false;
      }
      return f < 130;
    });
    EXPECT_EQ(seen, c.scene) << "stage " << c.stage;
  }
}

TEST(Music, EachStageStartsItsOwnMusicOnce) {
  const char* files[3] = {"play/02.mid", "play/03.mid", "play/04.mid"};
  for (int s = 0; s < 3; ++s) {
    RunPlay(s, [&](int f) {
      if (f == 50) {
        int primaries = 0;
        for (const auto& r : plat::dmusic::PlayLog())
          if (r.kind == plat::dmusic::PlayRecord::Kind::Primary) {
            ++primaries;
            EXPECT_NE(r.path.find(files[s]), std::string::npos) << r.path;
          }
        // Frame 50 is still within the intro, so the music has to start there and not with the
        // first playing frame. The log is cleared for each run, which keeps the stages apart.
        EXPECT_EQ(primaries, 1);
        return false;
      }
      return true;
    });
  }
}

TEST(Visits, KeptAndResetValues) {
  // Stage 2 gives slots 50 to 63 an x; a later stage 0 leaves them.
  RunPlay(2, [&](int f) { return f < 3; });
  EXPECT_EQ(g_ObjPos[63].x, 465.0f);
  // RunPlay does not reset the object positions itself, so what is seen after this second run is
  // the work of the play init. Stage 0 has start positions for slots 0 to 49 only, which is why
  // slot 63 keeps its x while y and state are fresh in all slots.
  RunPlay(0, [&](int f) { return f < 3; });
  EXPECT_EQ(g_ObjPos[63].x, 465.0f);
  EXPECT_EQ(g_ObjPos[49].x, 350.0f);
  for (int i = 0; i < kObjectSlots; ++i) {
    EXPECT_EQ(g_ObjPos[i].y, 495.0f);
    EXPECT_EQ(g_ObjState[i], ObjRising);
    EXPECT_EQ(g_ObjAuraFrame[i], 0);
  }
  EXPECT_EQ(g_GaugeTop, 250.0f);
  EXPECT_EQ(g_StageTotal, 0);
}

TEST(Bursts, StrikeBurstParticles) {
  RunPlay(0, [&](int f) {
    if (f < 120) return true;
    g_BurstActive = 1;
    g_PartTouched = 0;
    g_BurstAlpha = 255;
    for (auto& p : g_StrikeBurstPos) p = ParticlePos{400.0f, 240.0f};
    PlayParticleBursts();
    EXPECT_EQ(g_BurstAlpha, 250);
    EXPECT_EQ(g_StrikeBurstPos[0].x, 400.0f);
    EXPECT_EQ(g_StrikeBurstPos[6].y,
              static_cast<float>(240.0 + 5.0 * std::sin(180 * static_cast<double>(kBurstDegToRad))));
    // Strike particles sit 30 degrees apart: index 6 is at 180, as in the sine above, 3 at 90 and
    // 9 at 270. The tangent there is huge but finite and depends on how the degree constant is
    // rounded, so only lower bounds are tested.
    EXPECT_GT(g_StrikeBurstPos[3].x, 80e6f) << "tan near 90 degrees";
    EXPECT_GT(g_StrikeBurstPos[9].x, 20e6f);
    // The touch burst: particles 4, 5, 13, 14 fly about 17 px sideways.
    g_PartTouched = 1;
    for (auto& p : g_TouchBurstPos) p = ParticlePos{400.0f, 240.0f};
    PlayParticleBursts();
    EXPECT_NEAR(g_TouchBurstPos[4].x - 400.0f, 17.0f, 0.1f);
    EXPECT_EQ(g_TouchBurstPos[9].x, 400.0f);
    // Run out: reset to the origin.
    g_BurstAlpha = 0;
    PlayParticleBursts();
    EXPECT_EQ(g_BurstActive, 0);
    EXPECT_EQ(g_PartTouched, 0);
    EXPECT_EQ(g_BurstAlpha, 255);
    EXPECT_EQ(g_TouchBurstPos[4].x, 410.0f + g_PlayerDX);
    return false;
  });
}

}  // namespace
