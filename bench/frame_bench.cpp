// Frame cost of a heavy sprite frame on our device, side by side with SDL2's
// own software renderer drawing the same draw list.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/scratch.h"

namespace {

// One quad of the draw list. Game::Frame and SdlPeer::Frame both take a list of these, so the two
// renderers get the same positions and tints. The color is ARGB, with alpha in the top byte.
struct Sprite {
  float x, y, w, h;
  std::uint32_t color;
  int texture;  // 0 full-screen picture, 1 keyed 64 x 64, 2 glow
  bool additive;
};

// Builds the list by arithmetic alone, so every run draws the same 256 quads in the same order.
// Order matters because the quads are blended: the full-screen pictures go down first, then the
// keyed sprites, then the glows.
std::vector<Sprite> DrawList() {
  std::vector<Sprite> list;
  // The subtraction darkens each layer by 0x10 a channel without borrowing from the alpha: i = 5
  // gives 0xC0AFAFAF. With alpha at 0xC0 no layer hides the one below, so all six have to be
  // blended.
  for (int i = 0; i < 6; ++i) list.push_back({0, 0, 640, 480, 0xC0FFFFFFu - 0x00101010u * i, 0, false});
  // The moduli are 640 - 64 and 480 - 64, which keeps each sprite wholly on the screen. For i =
  // 20, x is 740 % 576 = 164 and y is 1060 % 416 = 228.
  for (int i = 0; i < 150; ++i)
    list.push_back({float((i * 37) % 576), float((i * 53) % 416), 64, 64, 0xFFFFFFFF, 1, false});
  for (int i = 0; i < 100; ++i)
    list.push_back({float((i * 71) % 576), float((i * 29) % 416), 64, 64, 0xFFFFFFFF, 2, true});
  return list;
}

// Makes the ARGB texels, row by row from the top, for the texture whose index is kind. Both
// renderers call it, so they sample the same pictures. Kinds 1 and 2 are centred on (32, 32) and
// so expect 64 x 64.
std::vector<std::uint32_t> Picture(int w, int h, int kind) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = 0xFF000000u | std::uint32_t((x * 3) & 0xFF) << 16 | std::uint32_t((y * 5) & 0xFF) << 8 | 0x80;
      // 900 is a radius of 30 squared: (62, 32) still belongs to the disc, while the corner (0, 0)
      // at 2048 is cleared.
      if (kind == 1 && ((x - 32) * (x - 32) + (y - 32) * (y - 32)) > 900) c = 0;  // keyed edge: transparent
      if (kind == 2) {
        int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
        // Alpha falls with the squared distance: 255 at the centre, 128 at d = 512, 1 at d = 1023.
        // The test for 1024 is needed because the corners reach 2048, where the formula would go
        // negative and wrap in the unsigned cast.
        std::uint32_t a = d >= 1024 ? 0 : std::uint32_t(255 - d * 255 / 1024);
        c = (a << 24) | 0xFFC060;
      }
      px[static_cast<std::size_t>(y) * w + x] = c;
    }
  return px;
}

// Owns the device, textures and font that the benchmarks of our renderer share. Frame leaves its
// result in the back buffer, which the caller reads.
struct Game {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* textures[3] = {};
  ID3DXFont* font = nullptr;
  Game() {
    plat::headless::Reset();
    plat::backend::OpenWindow("bench", 640, 480, nullptr);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.EnableAutoDepthStencil = 1;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(1), 0x40, &pp, &device);
    const int sizes[3][2] = {{640, 480}, {64, 64}, {64, 64}};
    for (int i = 0; i < 3; ++i) {
      auto px = Picture(sizes[i][0], sizes[i][1], i);
      // The index in the name keeps the three pictures in separate files. Each is written as a PNG
      // and loaded back, so the textures come from the device's file loader and not from a direct
      // copy of px.
      std::string path = scratch::Path("picture-" + std::to_string(i) + ".png");
      plat::headless::Frame f{sizes[i][0], sizes[i][1], px};
      plat::headless::SavePng(f, path);
      D3DXCreateTextureFromFileA(device, path.c_str(), &textures[i]);
    }
    LOGFONTA lf{};
    lf.lfHeight = 28;
    lf.lfWidth = 14;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    // snprintf cuts the name to the fixed array and always terminates it.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kPopFace);
    D3DXCreateFontIndirect(device, &lf, &font);
  }
  // Releases in the reverse order of creation: what the device made goes before the device, and
  // the device before the interface that created it.
  ~Game() {
    if (font) font->Release();
    for (auto* t : textures)
      if (t) t->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
  // Draws the whole list, one call per quad, with four lines of text on top if asked. States that
  // hold for the whole list are set once; only the destination blend and the texture change from
  // sprite to sprite.
  void Frame(const std::vector<Sprite>& list, bool text) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    device->SetVertexShader(kSpriteFvf);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    for (const auto& s : list) {
      SpriteQuad q{};
      // The corners run round the quad from the top left, so the fan forms triangles 0-1-2 and
      // 0-2-3.
      q.v[0] = {s.x, s.y, 0, 1, s.color, 0, 0};
      q.v[1] = {s.x + s.w, s.y, 0, 1, s.color, 1, 0};
      q.v[2] = {s.x + s.w, s.y + s.h, 0, 1, s.color, 1, 1};
      q.v[3] = {s.x, s.y + s.h, 0, 1, s.color, 0, 1};
      // Additive sprites add their alpha-weighted colour to what is there; the others cover it in
      // proportion to their alpha.
      device->SetRenderState(D3DRS_DESTBLEND, s.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
      device->SetTexture(0, textures[s.texture]);
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.v, sizeof(SpriteVertex));
    }
    // The list ends with additive sprites, so without this the destination blend would still be
    // ONE after the loop.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (text) {
      static const char* lines[] = {"もしもし、ライ？　聞こえる？", "うん、聞こえるよ。どうしたの？",
                                    "大変なの！　スプレたちが", "ふわふわ浮かんで来ちゃって！"};
      for (int i = 0; i < 4; ++i) {
        // Right and bottom can stay 0 because DT_NOCLIP leaves the text unclipped. The step of 28
        // equals the font height, so the lines start at 360, 388, 416 and 444 and fit above 480.
        RECT rc{40, 360 + i * 28, 0, 0};
        font->DrawTextA(lines[i], -1, &rc, DT_NOCLIP, 0xFF000000);
      }
    }
  }
};

// Built on the first call and shared from then on. The benchmarks fetch it before their loops,
// which keeps window, device and texture creation out of the timings.
Game& TheGame() {
  static Game g;
  return g;
}

void BM_OurDevice_HeavyFrame(benchmark::State& state) {
  auto list = DrawList();
  auto& g = TheGame();
  for (auto _ : state) {
    g.Frame(list, true);
    // The read stays inside the loop because text is only drawn when the back buffer is read;
    // outside it, that work would escape the timing.
    benchmark::DoNotOptimize(g.device->BackBuffer()[1000]);
  }
}
BENCHMARK(BM_OurDevice_HeavyFrame)->Unit(benchmark::kMillisecond);

// Leaves the text out, so this is the figure to set against SDL's. The gap to the heavy frame is
// the cost of the text.
void BM_OurDevice_QuadsOnly(benchmark::State& state) {
  auto list = DrawList();
  auto& g = TheGame();
  for (auto _ : state) {
    g.Frame(list, false);
    benchmark::DoNotOptimize(g.device->BackBuffer()[1000]);
  }
}
BENCHMARK(BM_OurDevice_QuadsOnly)->Unit(benchmark::kMillisecond);

void BM_Text_SecondDrawOfTheSameText(benchmark::State& state) {
  auto& g = TheGame();
  RECT rc{40, 360, 0, 0};
  // Gives the font this string once before timing starts, so the timed draws are repeats.
  g.font->DrawTextA("ふわふわ浮かんで来ちゃって！", -1, &rc, DT_NOCLIP, 0xFF000000);
  for (auto _ : state) {
    g.font->DrawTextA("ふわふわ浮かんで来ちゃって！", -1, &rc, DT_NOCLIP, 0xFF000000);
    // Pixel (50, 360), on the top row of the text and ten columns in from its left edge.
    benchmark::DoNotOptimize(g.device->BackBuffer()[360 * 640 + 50]);
  }
}
BENCHMARK(BM_Text_SecondDrawOfTheSameText)->Unit(benchmark::kMicrosecond);

void BM_Text_FirstDrawOfANewFont(benchmark::State& state) {
  auto& g = TheGame();
  for (auto _ : state) {
    LOGFONTA lf{};
    lf.lfHeight = 28;
    lf.lfWidth = 14;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kPopFace);
    // A new font for each pass keeps anything an earlier font prepared from being reused. The
    // timing therefore covers creation, drawing and release.
    ID3DXFont* font = nullptr;
    D3DXCreateFontIndirect(g.device, &lf, &font);
    RECT rc{40, 360, 0, 0};
    font->DrawTextA("ふわふわ浮かんで来ちゃって！", -1, &rc, DT_NOCLIP, 0xFF000000);
    benchmark::DoNotOptimize(g.device->BackBuffer()[360 * 640 + 50]);  // the glyphs are drawn when read
    font->Release();
  }
}
BENCHMARK(BM_Text_FirstDrawOfANewFont)->Unit(benchmark::kMicrosecond);

// SDL2's software renderer with the same quads: geometry with colour and
// alpha modulation, blend and add modes.
struct SdlPeer {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* textures[3] = {};
  SdlPeer() {
    // SDL takes the scale quality when a texture is created, so the hint has to come before the
    // loop below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(target);
    const int sizes[3][2] = {{640, 480}, {64, 64}, {64, 64}};
    for (int i = 0; i < 3; ++i) {
      auto px = Picture(sizes[i][0], sizes[i][1], i);
      // The surface borrows px without copying it. The texture made from it has its own copy, so
      // the surface can be freed before px goes out of scope.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), sizes[i][0], sizes[i][1], 32, sizes[i][0] * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
      textures[i] = SDL_CreateTextureFromSurface(renderer, s);
      // The mode belongs to the texture here, and Sprite::additive is not read on this side. The
      // two renderers agree because DrawList marks exactly the sprites with texture 2 as additive.
      SDL_SetTextureBlendMode(textures[i], i == 2 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
      SDL_FreeSurface(s);
    }
  }
  // The renderer draws into target, so the surface must go last.
  ~SdlPeer() {
    for (auto* t : textures)
      if (t) SDL_DestroyTexture(t);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
  }
  void Frame(const std::vector<Sprite>& list) {
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    for (const auto& s : list) {
      // Splits ARGB into SDL's separate channels; each cast keeps the low byte. 0xC0FFFFFF becomes
      // 255, 255, 255 with alpha 192.
      SDL_Color c{Uint8(s.color >> 16), Uint8(s.color >> 8), Uint8(s.color), Uint8(s.color >> 24)};
      SDL_Vertex v[4] = {{{s.x, s.y}, c, {0, 0}},
                         {{s.x + s.w, s.y}, c, {1, 0}},
                         {{s.x + s.w, s.y + s.h}, c, {1, 1}},
                         {{s.x, s.y + s.h}, c, {0, 1}}};
      const int indices[6] = {0, 1, 2, 0, 2, 3};
      SDL_RenderGeometry(renderer, textures[s.texture], v, 4, indices, 6);
    }
    // SDL queues draw commands. The flush makes it rasterise within the timed pass and before the
    // caller reads the surface.
    SDL_RenderFlush(renderer);
  }
};

void BM_SdlSoftwareRenderer_QuadsOnly(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the set-up then runs only once.
  static SdlPeer peer;
  auto list = DrawList();
  for (auto _ : state) {
    peer.Frame(list);
    benchmark::DoNotOptimize(static_cast<std::uint32_t*>(peer.target->pixels)[1000]);
  }
}
BENCHMARK(BM_SdlSoftwareRenderer_QuadsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
