// Screenshots of a stage at its main moments, to look at.
#include <gtest/gtest.h>

#include <string>

#include "play_fixture.h"

namespace {

TEST(PlayLook, Stage0) {
  int shots = 0;
  auto r = playtest::RunPlay(0, [&](int f) {
    if (f == 30) harness::SaveScreen("play_intro");
    if (f == 120) harness::PressKey(VK_RIGHT);
    if (f == 140) harness::ReleaseKey(VK_RIGHT);
    if (f == 140) harness::PressKey(VK_DOWN);
    if (f == 150) harness::ReleaseKey(VK_DOWN);
    if (f == 200) harness::SaveScreen("play_start");
    if (f > 400 && f % 40 == 0) harness::TapKey('Z');
    if (f == 900 || f == 1500 || f == 2500) harness::SaveScreen("play_mid_" + std::to_string(++shots));
    return f < 2600;
  }, true);
  for (auto& m : r.messageBoxes) ADD_FAILURE() << m;
}

}  // namespace
