// Plays stage 0 with the bot and tells how it ended; with YURA_RECORD_SCRIPT
// set to a path, writes what it pressed there as a script to paste into
// tests/play/play_stage0_script.inc.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "play/play_bot.h"
#include "play/play_fixture.h"

int main() {
  playtest::Bot bot;
  int result = 0;
  playtest::RunPlay(0, [&](int f) {
    bot.Step(f);
    if (g_PlayResult != 0 && result == 0) {
      result = g_PlayResult;
      std::printf("end at frame %d: result %d gauge %.1f score %d escaped %d\n", f, g_PlayResult, g_GaugeTop, g_Score,
                  g_EscapedCount);
    }
    return g_FrameNo == 3;
  });
  if (const char* path = std::getenv("YURA_RECORD_SCRIPT")) std::ofstream(path) << playtest::ScriptText(bot.events);
  std::printf("%zu events\n", bot.events.size());
  return result != 0 ? 0 : 1;
}
