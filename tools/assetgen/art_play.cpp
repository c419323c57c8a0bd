// The play scene's pictures: atlases whose cells are drawn at the size they
// appear on screen.
#include "art.h"

namespace ag {

using namespace pal;

namespace {

constexpr uint32_t kGreen = 0x00FF00;

void RaiAtlas(const std::string& out) {
  Canvas c(960, 960);
  const float cell = 120;
  auto at = [&](int col, int row, const RaiPose& p) { DrawRai(c, col * cell + 60, row * cell + 113, 1.0f, p); };
  // Walk rows: cell 0 stands, cells 1-7 are one stride cycle.
  for (int dir = 0; dir < 2; dir++) {
    float f = dir == 0 ? -1.0f : 1.0f;
    for (int k = 0; k < 8; k++) {
      RaiPose p;
      p.facing = f;
      if (k > 0) {
        float ph = float(M_PI) * 2 * (k - 1) / 7;
        p.stride = std::sin(ph);
        p.bob = -std::fabs(std::cos(ph)) * 2.5f + 1;
        p.armL = 0.25f + 0.45f * std::sin(ph) * -f;
        p.armR = 0.25f + 0.45f * std::sin(ph) * f;
        p.scarfWave = std::sin(ph * 2);
        p.mouth = k == 4 ? 1 : 0;
      }
      at(k, dir, p);
    }
  }
  // Swing rows: row 2 pushes to the right, row 3 to the left; frames 0, 2, 4
  // are the keys, 1, 3, 5 in-betweens.
  for (int r = 0; r < 2; r++) {
    float dir = r == 0 ? 1.0f : -1.0f;
    for (int k = 0; k < 6; k++) {
      float t = k / 5.0f;
      RaiPose p;
      p.facing = dir * 0.6f;
      p.wand = true;
      // The wand arm goes from raised high to reaching out and down on the push side.
      float e = Smooth(0.0f, 0.9f, t);
      p.wandAngle = (-0.5f + 2.8f * e) * dir;
      float arm = 2.7f - 1.8f * e;
      if (dir > 0)
        p.armR = arm, p.armL = 0.45f;
      else
        p.armL = arm, p.armR = 0.45f;
      p.bob = k == 0 ? 2.5f : (k <= 2 ? -2.0f : 1.5f);
      p.mouth = k >= 2 && k <= 4 ? 1 : 0;
      p.scarfWave = std::sin(t * 6);
      at(k, 2 + r, p);
    }
  }
  // Row 6: still pose and the idle loop (6, 0, 1, 2).
  {
    RaiPose still;
    at(0, 6, still);
    RaiPose up = still;
    up.bob = -1.5f;
    up.mouth = 1;
    up.armL = up.armR = 0.45f;
    at(1, 6, up);
    RaiPose blink = still;
    blink.blink = true;
    at(2, 6, blink);
    RaiPose down = still;
    down.bob = 1.5f;
    down.armL = down.armR = 0.15f;
    down.scarfWave = 0.6f;
    at(6, 6, down);
  }
  WritePngKeyed(out + "/img/char/rai01.png", c, kGreen);
}

void SupreAtlas(const std::string& out) {
  Canvas c(384, 384);
  const float r = 17;
  // Row 0: knocked and falling, spinning; frame 0 is the startled first look.
  for (int k = 0; k < 8; k++) {
    SuprePose p;
    float cx = k * 48 + 24.0f, cy = 26;
    if (k == 0) {
      p.eyes = 4;
      p.mouth = 2;
      p.sweat = true;
    } else {
      p.eyes = 3;
      p.mouth = (k % 2) ? 3 : 5;
      p.turn = float(M_PI) / 4 * k;
    }
    DrawSupre(c, cx, cy, r, p);
    if (k > 0)
      for (int i = 0; i < 3; i++) {
        float a = float(M_PI) * 2 * i / 3 + k * 0.7f;
        Shape st = Star(cx + std::cos(a) * 19, cy - 15 + std::sin(a) * 4, 4.2f, 1.8f, 5, a, 0.4f);
        Draw(c, st, kGold, kInk, 1.1f);
      }
  }
  // Row 1: rising, bobbing happily.
  for (int k = 0; k < 4; k++) {
    SuprePose p;
    p.tail = float(M_PI) / 2 * k;
    p.squash = 1 + 0.05f * std::sin(float(M_PI) / 2 * k);
    p.eyes = k == 2 ? 1 : 0;
    p.mouth = k == 2 ? 1 : 0;
    DrawSupre(c, k * 48 + 24.0f, 48 + 25 - std::sin(float(M_PI) / 2 * k) * 1.5f, r, p);
  }
  // Row 2: sinking, losing heart frame by frame (frame 7 is held).
  for (int k = 0; k < 8; k++) {
    SuprePose p;
    float t = k / 7.0f;
    p.eyes = k < 2 ? 4 : (k < 6 ? 2 : 7);
    p.mouth = k < 2 ? 2 : 3;
    p.tears = k >= 3;
    p.squash = 1 - 0.18f * t;
    p.tint = 0.75f * t;
    p.tail = k * 0.8f;
    DrawSupre(c, k * 48 + 24.0f, 96 + 26 + 3 * t, r * (1 - 0.1f * t), p);
  }
  WritePngKeyed(out + "/img/char/sup01.png", c, kGreen);
}

// A candy block of the top rows: 32 x 32, rounded, with a star rivet.
void Block(Canvas& c, float x, float y, int kind) {
  Shape b = RoundRect(x + 2, y + 3, x + 30, y + 29, 7);
  Col base = kind == 1 ? Hex(0xFFB3D1) : Hex(0xB9A6FF);
  Draw(c, b, Shaded(b, base, 0.3f), kInk, 2);
  FillShape(c, RoundRect(x + 6, y + 6, x + 18, y + 10, 2), WithAlpha(kWhite, 0.7f));
  if (kind == 1) {
    Draw(c, Star(x + 16, y + 17, 6, 2.6f, 5, 0, 0.5f), kGold, kInk, 1.2f);
  } else {
    // End caps: a round knob pointing outwards.
    float kx = kind == 0 ? x + 10 : x + 22;
    Draw(c, Circle(kx, y + 17, 5.5f), Shaded(Circle(kx, y + 17, 5.5f), kGold, 0.3f), kInk, 1.4f);
    FillShape(c, Circle(kx - 1.5f, y + 15, 1.6f), WithAlpha(kWhite, 0.9f));
    Draw(c, Star(kind == 0 ? x + 22 : x + 10, y + 17, 3.5f, 1.5f, 5, 0, 0.3f), kCream, kInk, 1);
  }
}

void PartAtlas(const std::string& out) {
  Canvas c(512, 512);
  DrawPart(c, 32, 384 + 33, 29, 0);
  // Hit frames (v 0.375): a ring of impact stars around a clear middle, so
  // the creature under it stays visible.
  for (int f = 0; f < 6; f++) {
    float cx = f * 64 + 32.0f, cy = 192 + 32.0f;
    float t = f / 5.0f;
    float rad = 15 + 13 * std::sin(t * float(M_PI) * 0.9f + 0.2f);
    int n = 6;
    for (int i = 0; i < n; i++) {
      float a = float(M_PI) * 2 * i / n + f * 0.35f;
      float sz = (i % 2 ? 5.5f : 7.5f) * (1.1f - 0.45f * t);
      Shape st = Star(cx + std::cos(a) * rad, cy + std::sin(a) * rad, sz, sz * 0.45f, 5, a, 0.6f);
      Draw(c, st, i % 2 ? Hex(0xFFF3A0) : kGold, kInk, 1.4f);
    }
    if (f < 4) {
      for (int i = 0; i < 4; i++) {
        float a = float(M_PI) / 2 * i + float(M_PI) / 4 + f * 0.35f;
        float r0 = rad + 2, r1 = rad + 7 - f;
        Draw(c,
             Segment(cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * r1, cy + std::sin(a) * r1, 1.6f),
             kWhite, kInk, 1.2f);
      }
    }
  }
  // Rows of the field: left end, middle and right end cells.
  Block(c, 0, 448, 0);
  Block(c, 32, 448, 1);
  Block(c, 192, 448, 2);
  // Two-frame icon: a little star that winks.
  for (int f = 0; f < 2; f++) {
    float cx = f * 32 + 16.0f, cy = 480 + 16.5f;
    Shape st = Star(cx, cy, 14.5f, 7.0f, 5, f ? 0.12f : 0, 1.6f);
    Draw(c, st, Shaded(st, kGold, 0.3f), kInk, 1.6f);
    if (f == 0) {
      FillShape(c, Ellipse(cx - 3, cy, 1.3f, 2), kInk);
      FillShape(c, Ellipse(cx + 3, cy, 1.3f, 2), kInk);
    } else {
      FillShape(c, Segment(cx - 4.5f, cy + 0.5f, cx - 1.5f, cy + 0.5f, 0.8f), kInk);
      FillShape(c, Ellipse(cx + 3, cy, 1.3f, 2), kInk);
      Sparkle(c, cx + 10, cy - 9, 4, kWhite);
    }
    FillShape(c, Ellipse(cx - 5.5f, cy + 3, 1.8f, 1), WithAlpha(kCheek, 0.8f));
    FillShape(c, Ellipse(cx + 5.5f, cy + 3, 1.8f, 1), WithAlpha(kCheek, 0.8f));
  }
  WritePngKeyed(out + "/img/char/part01.png", c, kGreen);
}

void EffectAtlas(const std::string& out) {
  Canvas c(512, 512);  // transparent black: drawn additively
  // Particles.
  Glow(c, Circle(8, 8, 1.5f), Hex(0xFFFFFF), 6);
  Glow(c, Star(24, 8, 7.5f, 1.4f, 4, 0), Hex(0xFFE9A0), 2.0f);
  Glow(c, Circle(24, 8, 1.2f), Hex(0xFFFFFF), 3);
  // Aura: 0 the steady halo of a rising creature, 1-3 the burst.
  {
    float cx = 32, cy = 64 + 32;
    Glow(c, Ring(cx, cy, 24, 1.5f), Hex(0x7FD8FF, 0.85f), 6);
    Glow(c, Circle(cx, cy - 2, 6), Hex(0x3A6AA0, 0.25f), 20);
  }
  {
    float cx = 96, cy = 96;
    Glow(c, Ring(cx, cy, 21, 2.5f), Hex(0xB8F0FF), 7);
    for (int i = 0; i < 6; i++) {
      float a = float(M_PI) * i / 3;
      Glow(c, Star(cx + std::cos(a) * 25, cy + std::sin(a) * 25, 4.5f, 1, 4, 0), Hex(0xFFFFFF), 2);
    }
  }
  {
    float cx = 160, cy = 96;  // also the growing flash square
    Glow(c, Circle(cx, cy, 10), Hex(0xFFFFFF), 22);
    Glow(c, Ring(cx, cy, 26, 1.5f), Hex(0xA8E8FF, 0.7f), 4);
  }
  {
    float cx = 224, cy = 96;
    Glow(c, Ring(cx, cy, 28, 1.0f), Hex(0x8FD0FF, 0.6f), 3);
    for (int i = 0; i < 8; i++) {
      float a = float(M_PI) * i / 4 + 0.4f;
      Glow(c, Circle(cx + std::cos(a) * 27, cy + std::sin(a) * 27, 1.2f), Hex(0xFFFFFF, 0.8f), 2.5f);
    }
  }
  // Bottom icons: a spirit flame that flickers over five frames.
  for (int f = 0; f < 5; f++) {
    float cx = f * 64 + 32.0f, cy = 128 + 40.0f;
    float ph = float(M_PI) * 2 * f / 5;
    float hgt = 26 + 4 * std::sin(ph);
    float lean = 3 * std::sin(ph + 1);
    Shape flame = Union(Circle(cx, cy, 12 + std::sin(ph) * 1.0f),
                        Poly({{cx - 11.5f, cy - 2}, {cx + lean, cy - hgt}, {cx + 11.5f, cy - 2}}));
    Glow(c, Grow(flame, -2), Hex(0xFF6FCF, 0.7f), 10);
    Glow(c, Grow(flame, -6), Hex(0xFFD0F0), 4);
    Glow(c, Circle(cx, cy + 2, 3), Hex(0xFFFFFF), 4);
    Glow(c, Star(cx + 14 * std::cos(ph * 2), cy - 18 + 4 * std::sin(ph), 3.5f, 0.8f, 4, 0), Hex(0xFFF0A0), 1.5f);
  }
  // Hit effect: a star burst that opens into a ring of sparks.
  for (int f = 0; f < 6; f++) {
    float cx = f * 64 + 32.0f, cy = 256 + 32.0f;
    float t = f / 5.0f;
    if (f < 3) Glow(c, Star(cx, cy, 14 + 12 * t, 5, 8, f * 0.2f), Hex(0xFFE070), 5);
    Glow(c, Circle(cx, cy, std::max(0.5f, 7 - 6 * t)), Hex(0xFFFFFF), 8 - 4 * t);
    if (f >= 1) Glow(c, Ring(cx, cy, 10 + 18 * t, 1.2f), Hex(0xFF9A50, 1 - 0.6f * t), 3);
    for (int i = 0; i < 8; i++) {
      float a = float(M_PI) * i / 4 + 0.3f;
      float rr = 8 + 22 * t;
      Glow(c, Circle(cx + std::cos(a) * rr, cy + std::sin(a) * rr, 1.4f), Hex(0xFFF4C0, 1 - 0.5f * t), 2.5f);
    }
  }
  // The strike beam: a bright core with a pastel sheath, ripples along it.
  {
    float cx = 448 + 32;
    Glow(c, RoundRect(cx - 12, 2, cx + 12, 446, 12), Hex(0xFF8FD8, 0.55f), 16);
    Glow(c, RoundRect(cx - 6, 2, cx + 6, 446, 6), Hex(0x9FE6FF), 8);
    Glow(c, RoundRect(cx - 2.5f, 4, cx + 2.5f, 444, 2.5f), Hex(0xFFFFFF), 4);
    for (int i = 0; i < 14; i++) {
      float y = 16 + i * 31.0f;
      Glow(c, Star(cx + ((i % 2) ? 9 : -9), y, 5, 1, 4, 0), Hex(0xFFFFFF, 0.9f), 2);
    }
  }
  WritePngRGBA(out + "/img/char/effect.png", c);
}

void Signboard(Canvas& c, float x0, float y0, float x1, float y1, Col plate) {
  Shape b = RoundRect(x0, y0, x1, y1, 14);
  Draw(c, b, Shaded(b, plate, 0.3f), kInk, 4);
  FillShape(c, RoundRect(x0 + 8, y0 + 5, x1 - 8, y0 + 12, 4), WithAlpha(kWhite, 0.45f));
  for (float bx : {x0 + 10, x1 - 10}) {
    Draw(c, Circle(bx, (y0 + y1) / 2, 3.5f), kGold, kInk, 1.5f);
  }
}

void NumberAtlas(const std::string& out) {
  Canvas c(512, 512);
  const Col top = Hex(0xFFF6A8), bottom = Hex(0xFF8A3D);
  for (int d = 0; d < 5; d++) PopText(c, std::to_string(d), 54, d * 64 + 32.0f, 32, top, bottom, kInk, 4, 2.5f);
  // Number quad 0: a score tag (the game draws quad 1 only).
  Signboard(c, 8, 198, 248, 250, Hex(0x6EC8FF));
  PopText(c, "SCORE", 40, 128, 224, kWhite, Hex(0xCFEFFF), kInk, 3.5f);
  // Number quad 1: the gauge label of the left panel, shown at a third of its size: bold strokes.
  Signboard(c, 6, 262, 250, 316, Hex(0xFF7FB4));
  PopText(c, "GAUGE", 46, 128, 289, kWhite, Hex(0xFFE0EE), kInk, 4.5f, 0, 2);
  // Game over: a hanging signboard that falls, lands and breaks.
  Signboard(c, 262, 134, 506, 218, Hex(0x8A5CE6));
  PopText(c, "GAME OVER", 40, 384, 176, Hex(0xFFE6F5), Hex(0xFF9AD0), kInk, 4, 2);
  // Stage clear and the stage banner.
  // Its cell is 320 x 96: the lettering must stay inside it.
  PopText(c, "STAGE CLEAR", 41, 160, 368, Hex(0xFFFFC0), Hex(0xFFB030), kInk, 4.5f, 3);
  PopText(c, "STAGE", 78, 160, 464, Hex(0xD8F6FF), Hex(0x4FA8FF), kInk, 6, 3.5f, 4);
  const char* fig[3] = {"1", "2", "3"};
  const Col figTop[3] = {Hex(0xFFF2A0), Hex(0xFFD0E8), Hex(0xD0FFE0)};
  const Col figBot[3] = {Hex(0xFF8A30), Hex(0xFF5FA0), Hex(0x30C070)};
  for (int i = 0; i < 3; i++) PopText(c, fig[i], 92, 352 + 64.0f * i, 462, figTop[i], figBot[i], kInk, 5, 3);
  WritePngKeyed(out + "/img/char/number.png", c, kGreen);
}

void GaugeBar(const std::string& out) {
  // Squeezed into the bar at any height: a vertical gradient reads well at every size.
  Canvas c(228, 230);
  FillRect(c, 0, 0, 228, 230, Linear(0, 0, Hex(0xFF7FC8), 0, 230, Hex(0x8A4FE0)));
  FillRect(c, 0, 0, 228, 230, [](float x, float) {
    float t = std::fabs(x - 60) / 60;
    return WithAlpha(kWhite, 0.35f * std::max(0.0f, 1 - t * t));
  });
  Rng rng(7);
  for (int i = 0; i < 14; i++) Bubble(c, rng.Range(14, 214), rng.Range(14, 216), rng.Range(3, 8));
  FillRect(c, 0, 0, 228, 5, Solid(Hex(0xFFE0F4)));
  FillRect(c, 0, 5, 228, 7, Solid(Hex(0xC04AA0)));
  WritePngRGB(out + "/img/char/gauge.png", c, kWhite);
}

void PlayBackground(const std::string& out) {
  Canvas c(640, 480);
  SkyGradient(c, Hex(0x9ED8FF), Hex(0x7A6AD8));
  FillRect(c, 0, 300, 640, 480, Linear(0, 300, Hex(0x7A6AD8, 0), 0, 480, Hex(0x4A3A9A)));
  Rng rng(11);
  for (int i = 0; i < 40; i++) {
    float x = rng.Range(236, 640), y = rng.Range(150, 420);
    Sparkle(c, x, y, rng.Range(1.5f, 3.5f), WithAlpha(kWhite, rng.Range(0.3f, 0.7f)));
  }
  for (int i = 0; i < 14; i++) Bubble(c, rng.Range(250, 630), rng.Range(160, 440), rng.Range(3, 9));
  Cloud(c, 560, 200, 0.9f, WithAlpha(kWhite, 0.55f), WithAlpha(Hex(0xD8E4FF), 0.55f));
  Cloud(c, 300, 290, 0.7f, WithAlpha(kWhite, 0.4f), WithAlpha(Hex(0xD8E4FF), 0.4f));
  // The sea of clouds they rise from.
  for (int i = 0; i < 9; i++) Cloud(c, 230 + i * 52.0f, 470 + (i % 2) * 10.0f, 1.0f, Hex(0xE6DEFF), Hex(0xA898E8));
  // Top: sky of ソラ behind ライ's walkway.
  FillRect(c, 236, 0, 640, 140, Linear(0, 0, Hex(0xFFF0F8, 0.8f), 0, 140, Hex(0xFFF0F8, 0)));
  Cloud(c, 300, 40, 0.8f, kWhite, Hex(0xE4EEFF));
  Cloud(c, 540, 30, 1.0f, kWhite, Hex(0xE4EEFF));
  // Left panel, seen through the frame: the icon window and the empty gauge tube.
  FillRect(c, 0, 140, 236, 250, Linear(0, 140, Hex(0xBFE6FF), 0, 250, Hex(0xFFE4F2)));
  Cloud(c, 70, 230, 0.6f, kWhite, Hex(0xE4EEFF));
  Cloud(c, 180, 200, 0.5f, kWhite, Hex(0xE4EEFF));
  FillRect(c, 0, 250, 236, 480, Linear(0, 250, Hex(0x3A2E6E), 0, 480, Hex(0x231A48)));
  for (int y = 270; y < 480; y += 23) FillShape(c, RoundRect(12, y, 40, y + 3, 1.5f), WithAlpha(kWhite, 0.25f));
  FillShape(c, RoundRect(0, 423, 236, 427, 2), WithAlpha(Hex(0x7CFFB0), 0.6f));  // the line to bring it under
  WritePngRGB(out + "/img/back/play.png", c, kWhite);
}

void Frame(const std::string& out) {
  Canvas c(640, 480);
  // The left panel: a pastel quilt of dots.
  Shape panel = RoundRect(-20, -20, 236, 500, 0);
  FillShape(c, panel, Linear(0, 0, Hex(0xFFD6EA), 0, 480, Hex(0xD8C8FF)));
  for (int y = 0; y < 480; y += 24)
    for (int x = ((y / 24) % 2) * 12; x < 236; x += 24)
      FillShape(c, Circle(x + 6.0f, y + 6.0f, 3.2f), WithAlpha(kWhite, 0.45f));
  // Score plate (the score stands at (55, 38) in black).
  Shape plate = RoundRect(38, 30, 212, 80, 12);
  Draw(c, plate, Linear(0, 30, kCream, 0, 80, Hex(0xFFF0D0)), kInk, 3);
  PopText(c, "SCORE", 22, 74, 17, Hex(0xFF6FA8), Hex(0xE0408A), kWhite, 3);
  Sparkle(c, 200, 18, 7, kWhite);
  Sparkle(c, 22, 55, 6, kGold);
  // A little スプレ keeping watch beside the gauge label.
  SuprePose sp;
  sp.eyes = 0;
  DrawSupre(c, 178, 132, 15, sp);
  Sparkle(c, 206, 110, 5, kWhite);
  // Windows: the icon's sky and the gauge.
  Shape iconWin = RoundRect(8, 150, 222, 262, 16);
  Shape gaugeWin = RoundRect(1, 250, 229, 520, 0);
  Shape win = Union(iconWin, gaugeWin);
  FillShape(c, Grow(win, 3), kInk);
  // Cut the windows out completely (coverage-weighted, so the rim stays antialiased).
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 240; x++) {
      float d = win.d(x + 0.5f, y + 0.5f);
      float keep = Clamp01(d + 0.5f);
      if (x >= 1 && x < 229 && y >= 250) keep = 0;
      float* p = c.At(x, y);
      for (int i = 0; i < 4; i++) p[i] *= keep;
    }
  // The separator between panel and field: a candy stripe.
  FillRect(c, 229, 0, 238, 480, Solid(Hex(0xFFFFFF)));
  for (int y = -10; y < 480; y += 16)
    FillShape(c, Poly({{229, float(y)}, {238, float(y) + 6}, {238, float(y) + 12}, {229, float(y) + 6}}),
              Hex(0xFF7FB4));
  FillRect(c, 228, 0, 230, 480, Solid(kInk));
  FillRect(c, 237, 0, 239, 480, Solid(kInk));
  // Marker of the clear line on the gauge.
  Draw(c, Poly({{231, 425}, {246, 417}, {246, 433}}), Hex(0x7CFFB0), kInk, 1.5f);
  WritePngRGBA(out + "/img/back/frame1.png", c);
}

void FuPicture(const std::string& out) {
  Canvas c(128, 128);
  Draw(c, Segment(64, 84, 58, 120, 1.2f), kWhite, kInk, 1.2f);
  Shape bal = Ellipse(64, 44, 34, 38);
  Draw(c, bal, Shaded(bal, kPink, 0.35f), kInk, 3);
  FillShape(c, Ellipse(50, 28, 8, 5), WithAlpha(kWhite, 0.8f));
  Draw(c, Poly({{58, 84}, {70, 84}, {64, 78}}), kPink, kInk, 2);
  SuprePose p;
  p.eyes = 1;
  p.mouth = 1;
  DrawSupre(c, 64, 46, 22, p);
  WritePngKeyed(out + "/img/char/fu_01.png", c, kGreen);
}

}  // namespace

void WritePlayPictures(const std::string& out) {
  RaiAtlas(out);
  SupreAtlas(out);
  PartAtlas(out);
  EffectAtlas(out);
  NumberAtlas(out);
  GaugeBar(out);
  PlayBackground(out);
  Frame(out);
  FuPicture(out);
  Canvas black(640, 480);
  black.Fill(Hex(0x000000));
  WritePngRGB(out + "/img/char/black.png", black, Hex(0));
}

}  // namespace ag
