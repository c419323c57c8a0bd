// The heaviest frame of every scene, recorded from the real game and replayed
// on our rasterizer and on SDL2's software renderer, side by side. A frame's
// weight is the screen area its quads cover; text is measured apart
// (frame_bench), since SDL has no text of its own.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/draw_log.h"
#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

struct SceneCase {
  // Also the key into Replays() and the end of both benchmark names, so it has to be unique.
  const char* name;
  int scene;
  int stage;
  int frames;  // frames to watch
};

// Each row gives one pair of benchmarks. Playing time grows with the frame counts, and the loop in
// main plays every row.
const SceneCase kScenes[] = {
    {"FirstLogo", 14, 0, 170}, {"SecondLogo", 10, 0, 170},   {"Prologue", 22, 0, 3700},
    {"Title", 0, 0, 300},      {"Conversation", 24, 0, 300}, {"Play", 2, 2, 6000},
    {"Result", 18, 0, 600},    {"StaffRoll", 32, 0, 4200},   {"Clear", 8, 0, 60},
    {"Menu", 16, 0, 120},      {"Pause", 20, 0, 60},         {"RetryCountdown", 34, 0, 1300},
};

// Screen pixels the frame's quads cover (their boxes clipped to the screen).
double Area(const std::vector<plat::RecordedDraw>& draws) {
  // Overlapping quads are counted once each, since each has to be filled. A box from (-10, -10) to
  // (54, 54) adds 54 x 54 = 2916.
  double a = 0;
  for (const auto& d : draws) {
    // The box starts inside out so that the first vertex sets all four sides. A draw without
    // vertices leaves it that way and adds 0.
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const auto& v : d.vertices) {
      l = std::min(l, v.x);
      t = std::min(t, v.y);
      r = std::max(r, v.x);
      b = std::max(b, v.y);
    }
    // Each side is clamped by itself. Otherwise a quad beyond both the right and the bottom edge
    // would have two negative sides, whose product is a positive area.
    a += std::max(0.0f, std::min(r, 640.0f) - std::max(l, 0.0f)) *
         std::max(0.0f, std::min(b, 480.0f) - std::max(t, 0.0f));
  }
  return a;
}

// Plays the scene headless and keeps the draw list of its heaviest frame.
std::vector<plat::RecordedDraw> HeaviestFrame(const SceneCase& c) {
  std::vector<plat::RecordedDraw> best, current;
  // Below any real area, so even a frame that draws nothing becomes the first best.
  double bestArea = -1;
  harness::RunOptions opt;
  opt.startScene = c.scene;
  g_Stage = c.stage;
  // A fixed seed gives the same sequence of key presses in every run.
  std::uint32_t seed = 12345;
  // The callback works between frames: it stops the recorder, weighs the frame just recorded, then
  // starts the recorder again for the next. At frame 0 there is nothing to weigh yet.
  harness::RunGame(opt, [&](int frame) {
    plat::SetDrawRecorder(nullptr);
    // Play and the clear scene draw with the states the scene before them
    // set; entered directly, that is the sprite block a conversation sets.
    if (frame == 0) SetSpriteRenderStates();
    if (frame > 0) {
      double a = Area(current);
      // Of equally heavy frames the earliest is kept.
      if (a > bestArea) {
        bestArea = a;
        // The old best is given up first, then the swap moves the new one over without copying its
        // vertices.
        plat::ReleaseRecordedDraws(best);
        best.swap(current);
      }
      plat::ReleaseRecordedDraws(current);
    }
    // Keep play busy: walk and strike at random.
    if (c.scene == 2 && frame % 20 == 0) {
      // A linear congruential generator. The key is chosen from the upper bits because the low
      // ones repeat after short periods. The first step gives 3554416254, whose upper half is
      // 54236, and 54236 % 6 = 2 picks VK_UP.
      seed = seed * 1103515245u + 12345u;
      const int keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 'Z', 'X'};
      harness::TapKey(keys[(seed >> 16) % 6], 60);
    }
    plat::SetDrawRecorder(&current);
    return frame < c.frames;
  });
  // The last callback attached the recorder again before it ended the run. It must be detached
  // here, as current is about to go out of scope.
  plat::SetDrawRecorder(nullptr);
  plat::ReleaseRecordedDraws(current);
  // These draws are handed over unreleased, because the replay still reads their textures.
  return best;
}

// Holds one recorded frame and what both renderers need to draw it. Ours() works from draws alone;
// Sdl() needs SetUpSdl() to have run after draws was filled.
struct Replay {
  std::vector<plat::RecordedDraw> draws;
  std::vector<std::uint32_t> color = std::vector<std::uint32_t>(640 * 480);
  std::vector<float> depth = std::vector<float>(640 * 480);
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::map<IDirect3DTexture8*, SDL_Texture*> textures;

  void Ours() {
    std::fill(color.begin(), color.end(), 0xFFFFFFFFu);
    // As on the device, the depth buffer is only filled when a draw reads it.
    float depthMin = 1.0f;
    const bool needDepth = std::any_of(draws.begin(), draws.end(), [](const auto& d) { return d.states.depthTest; });
    if (needDepth) std::fill(depth.begin(), depth.end(), 1.0f);
    // The target only points at the buffers, so every pass reuses the same memory. Without a
    // depth-testing draw it gets no depth buffer at all.
    plat::raster::Target t{640, 480, color.data(), needDepth ? depth.data() : nullptr, &depthMin};
    for (const auto& d : draws) {
      plat::raster::Texture tex;
      if (d.texture) tex = {int(d.texture->Width()), int(d.texture->Height()), d.texture->Texels()};
      const plat::raster::Texture* tp = d.texture ? &tex : nullptr;
      // Draws of four vertices are offered to the quad routine first. When it returns false, the
      // draw falls through to the triangles.
      if (d.vertices.size() == 4 && plat::raster::DrawUprightQuad(t, d.states, tp, d.vertices.data())) continue;
      // Walks the vertices as a fan: four give 0-1-2 and 0-2-3. Writing i + 1 < size() also copes
      // with an empty draw, where size() - 1 would wrap round.
      for (std::size_t i = 1; i + 1 < d.vertices.size(); ++i)
        plat::raster::DrawTriangle(t, d.states, tp, d.vertices[0], d.vertices[i], d.vertices[i + 1]);
    }
  }

  void SetUpSdl() {
    target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(target);
    for (const auto& d : draws) {
      // Several draws may share a texture; it is converted once and found by its pointer
      // afterwards.
      if (!d.texture || textures.count(d.texture)) continue;
      // The cast is there because SDL takes a non-const pointer. The texels are copied into the
      // SDL texture, and the surface that borrows them is freed straight away.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(d.texture->Texels()),
                                                          int(d.texture->Width()), int(d.texture->Height()), 32,
                                                          int(d.texture->Width()) * 4, SDL_PIXELFORMAT_ARGB8888);
      textures[d.texture] = SDL_CreateTextureFromSurface(renderer, s);
      SDL_FreeSurface(s);
    }
  }

  void Sdl() {
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    for (const auto& d : draws) {
      // SetUpSdl() has entered every texture in draws, so this lookup finds an existing entry and
      // adds none.
      SDL_Texture* tex = d.texture ? textures[d.texture] : nullptr;
      SDL_BlendMode mode = !d.states.blend                            ? SDL_BLENDMODE_NONE
                           : d.states.dst == plat::raster::Blend::One ? SDL_BLENDMODE_ADD
                                                                      : SDL_BLENDMODE_BLEND;
      // Set for every draw, since one texture may be used with different blend modes within a
      // frame.
      if (tex) SDL_SetTextureBlendMode(tex, mode);
      SDL_Vertex v[8];
      // The cap matches the arrays: 8 vertices make 6 triangles, which fill the 18 indices
      // exactly. The two sizes have to change together.
      int n = static_cast<int>(std::min<std::size_t>(d.vertices.size(), 8));
      for (int i = 0; i < n; ++i) {
        const auto& s = d.vertices[i];
        v[i].position = {s.x, s.y};
        v[i].color = {Uint8(s.diffuse >> 16), Uint8(s.diffuse >> 8), Uint8(s.diffuse), Uint8(s.diffuse >> 24)};
        v[i].tex_coord = {s.u, s.v};
      }
      int idx[18];
      int k = 0;
      for (int i = 1; i + 1 < n; ++i) {
        idx[k++] = 0;
        idx[k++] = i;
        idx[k++] = i + 1;
      }
      SDL_RenderGeometry(renderer, tex, v, n, idx, k);
    }
    // Runs the queued commands now, so their cost falls within the timed pass.
    SDL_RenderFlush(renderer);
  }
};

// Filled by main and read by the benchmark functions. References into a std::map stay valid as
// entries are added, so a scene's Replay does not move while later ones are recorded.
std::map<std::string, Replay>& Replays() {
  static std::map<std::string, Replay> r;
  return r;
}

void BM_Ours(benchmark::State& state, std::string name) {
  auto& r = Replays()[name];
  for (auto _ : state) {
    r.Ours();
    benchmark::DoNotOptimize(r.color[1000]);
  }
  // Counts the draw calls of the frame, whatever their number of vertices.
  state.counters["quads"] = double(r.draws.size());
}

void BM_SdlSoftware(benchmark::State& state, std::string name) {
  auto& r = Replays()[name];
  for (auto _ : state) {
    r.Sdl();
    benchmark::DoNotOptimize(static_cast<std::uint32_t*>(r.target->pixels)[1000]);
  }
}

}  // namespace

// Records every scene first, then registers its two benchmarks and runs them all. The arguments
// are parsed after the recording, so a benchmark filter shortens the timing but not the playing of
// the scenes.
int main(int argc, char** argv) {
  for (const auto& c : kScenes) {
    auto& r = Replays()[c.name];
    r.draws = HeaviestFrame(c);
    // With this variable set, each draw is listed on stderr; vertices 0 and 2 are opposite corners
    // of a quad.
    if (std::getenv("SCENE_BENCH_DUMP"))
      for (const auto& d : r.draws)
        std::fprintf(stderr, "%s: %zu vertices (%.1f,%.1f)-(%.1f,%.1f) uv (%.3f,%.3f)-(%.3f,%.3f) colour %08X\n",
                     c.name, d.vertices.size(), d.vertices[0].x, d.vertices[0].y, d.vertices[2].x, d.vertices[2].y,
                     d.vertices[0].u, d.vertices[0].v, d.vertices[2].u, d.vertices[2].v, d.vertices[0].diffuse);
    // Must follow the recording, because it makes SDL textures from the draws just stored.
    r.SetUpSdl();
    benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), BM_Ours, std::string(c.name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("SdlSoftware/") + c.name).c_str(), BM_SdlSoftware, std::string(c.name))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
