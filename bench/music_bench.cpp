// The music performance: start-up with the SoundFont, offline rendering
// speed of the game's own music with effects over it, and the memory the
// SoundFont costs. Run from anywhere; it reads the generated data directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/dmusic.h"
#include "platform/backend/headless.h"
#include "platform/engine/synth.h"
#include "shell/shell.h"

#ifndef YURA_DATA_DIR
#define YURA_DATA_DIR "data"
#endif

namespace {

constexpr int kRate = 44100;

long RssAnonKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
  return -1;
}

void EnterData() {
  static bool done = [] {
    if (chdir(YURA_DATA_DIR) != 0) std::perror("data directory");
    CoInitialize(nullptr);
    return true;
  }();
  (void)done;
}

void BM_InitMusic(benchmark::State& state) {
  EnterData();
  for (auto _ : state) {
    plat::headless::Reset(100000, 0, true);
    if (!InitMusic()) state.SkipWithError("InitMusic failed");
    state.PauseTiming();
    CloseMusic();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitMusic)->Unit(benchmark::kMillisecond);

// One second of a stage's music with an effect started every 100 ms, as a
// busy stage plays them.
void BM_RenderStageMusic(benchmark::State& state) {
  EnterData();
  plat::headless::Reset(100000, 0, true);
  InitMusic();
  const long before = RssAnonKb();
  LoadSegment(0, "music/BGM/play/04.mid", true);
  LoadSegment(1, "music/SE/swing.wav", false);
  LoadSegment(2, "music/SE/sanz.wav", false);
  PlayMusic(0);
  plat::headless::RenderAudio(kRate * 5);  // past the opening
  for (auto _ : state) {
    for (int block = 0; block < 43; ++block) {
      if (block % 4 == 0) PlayEffect(1 + (block / 4) % 2);
      benchmark::DoNotOptimize(plat::headless::RenderAudio(1024));
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(43.0 * 1024 / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["RssAnon_MB_music"] = static_cast<double>(before) / 1024.0;
  StopAndFreeSegments();
  CloseMusic();
}
BENCHMARK(BM_RenderStageMusic)->Unit(benchmark::kMillisecond);

// The mix's dynamics on one device block: the effects' leveller and the
// limiter, on a mix loud enough to keep both working (arg 1) or a quiet one
// that both pass untouched (arg 0).
void BM_LevelAndLimit(benchmark::State& state) {
  const float amp = state.range(0) ? 1.6f : 0.05f;
  std::vector<float> src(2048);
  for (int i = 0; i < 1024; ++i) {
    src[i * 2] = amp * std::sin(0.031f * static_cast<float>(i)) + 0.3f * amp * std::sin(0.29f * static_cast<float>(i));
    src[i * 2 + 1] = 0.8f * src[i * 2];
  }
  plat::synth::Leveller leveller;
  plat::synth::Limiter limiter;
  std::vector<float> block(2048);
  for (auto _ : state) {
    block = src;
    leveller.Process(block.data(), 1024);
    limiter.Process(block.data(), 1024);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1024.0 / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelAndLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
