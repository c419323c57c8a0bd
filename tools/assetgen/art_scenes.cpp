// Pictures of the scenes around play: logos, title, conversations, result,
// stage clear, menu and pause, and the window icon.
#include "art.h"

namespace ag {

using namespace pal;

namespace {

// Key colour handed to WritePngKeyed for the dialogue frame, the face sheets and the menu labels.
// Other keyed pictures pass their own: black for the title and the result panel, white for the
// pointer.
constexpr uint32_t kGreen = 0x00FF00;

void Logos(const std::string& out) {
  {
    // First logo, shown on white: a drop-shaped mascot and the studio name.
    Canvas c(300, 200);
    c.Fill(kWhite);
    // The triangle's base corners sit 34 pixels either side of the centre at y 84, where the
    // circle is about 34.5 pixels wide on each side. They fall just inside it, so the two outlines
    // join without a step. Move one and the other must follow.
    Shape drop = Union(Circle(70, 100, 38), Poly({{36, 84}, {70, 36}, {104, 84}}));
    Draw(c, drop, Shaded(drop, kPink, 0.35f), kInk, 3.5f);
    FillShape(c, Ellipse(56, 82, 9, 6), WithAlpha(kWhite, 0.85f));
    FillShape(c, Ellipse(60, 104, 4, 5.5f), kInk);
    FillShape(c, Ellipse(82, 104, 4, 5.5f), kInk);
    FillShape(c, Ellipse(52, 116, 6, 3), WithAlpha(Hex(0xFF3F7F), 0.5f));
    FillShape(c, Ellipse(90, 116, 6, 3), WithAlpha(Hex(0xFF3F7F), 0.5f));
    PopText(c, "PIM", 66, 196, 88, Hex(0xFF7FB0), Hex(0xE0307A), kInk, 4, 3, 2);
    PopText(c, "WORKS", 26, 196, 136, Hex(0x6A5AE0), Hex(0x4A3AB0), kWhite, 2, 0, 6);
    Sparkle(c, 130, 40, 8, kGold);
    Sparkle(c, 262, 150, 6, Hex(0x8FD3FF));
    WritePngRGB(out + "/img/back/pim.png", c, kWhite);
  }
  {
    // Second logo: a little cloud with three puffs.
    Canvas c(340, 200);
    c.Fill(kWhite);
    Cloud(c, 84, 96, 1.15f, kWhite, Hex(0xCFE6FF));
    PopText(c, "3", 36, 84, 100, Hex(0xFFD24A), Hex(0xFF9A2E), kInk, 3);
    PopText(c, "ULO3", 62, 232, 86, Hex(0x7FD0FF), Hex(0x3F7FE0), kInk, 4, 3, 2);
    PopText(c, "cloud three games", 18, 232, 136, Hex(0x6A5AE0), Hex(0x6A5AE0), kWhite, 1.5f, 0, 1);
    FillShape(c, RoundRect(150, 152, 314, 156, 2), Hex(0xFFB3D1));
    WritePngRGB(out + "/img/back/ulo3.png", c, kWhite);
  }
}

}  // namespace

// With menu false the caller gets the bare landscape; with true it also gets the label card and
// the creatures. The flag is tested only after the last random draw, so the sky and hills come
// from the same steps either way.
Canvas MakeMainBack(bool menu) {
  Canvas c(640, 480);
  SkyGradient(c, Hex(0x86CFFF), Hex(0xFFE6F4));
  Rainbow(c, 320, 470, 420, 16, 0.45f);
  // One generator with a fixed seed places both the sparkles and, further down, the bubbles.
  // Changing the number of sparkles therefore moves every bubble too.
  Rng rng(3);
  for (int i = 0; i < 26; i++)
    Sparkle(c, rng.Range(0, 640), rng.Range(0, 300), rng.Range(2, 5), WithAlpha(kWhite, 0.8f));
  Cloud(c, 80, 90, 1.2f, kWhite, Hex(0xDDE8FF));
  Cloud(c, 570, 60, 1.0f, kWhite, Hex(0xDDE8FF));
  Cloud(c, 520, 250, 0.8f, kWhite, Hex(0xDDE8FF));
  Cloud(c, 110, 300, 0.7f, kWhite, Hex(0xDDE8FF));
  Hill(c, 420, 26, 0.5f, 0.012f, Hex(0xA8E6A0), Hex(0x5AAE6A));
  Hill(c, 450, 18, 2.0f, 0.017f, Hex(0x7ED48A), Hex(0x3E8E58));
  for (int i = 0; i < 12; i++) Bubble(c, rng.Range(20, 620), rng.Range(60, 400), rng.Range(4, 11));
  if (!menu) return c;
  // A soft card behind the menu labels (black text at 290..450, 260..375).
  Shape card = RoundRect(222, 248, 470, 388, 22);
  FillShape(c, card, WithAlpha(kWhite, 0.72f));
  // Subtracting the card from its grown copy leaves a 3 pixel ring, so the translucent pink is not
  // laid over the translucent white inside.
  FillShape(c, Sub(Grow(card, 3), card), WithAlpha(Hex(0xFF9AC8), 0.9f));
  // Creatures at play on the hills.
  SuprePose sp;
  sp.eyes = 1;
  sp.mouth = 1;
  DrawSupre(c, 560, 400, 22, sp);
  // The pose is reused, so both fields must be put back or the second creature would keep the
  // first one's face.
  sp.eyes = 0;
  sp.mouth = 0;
  DrawSupre(c, 610, 420, 15, sp);
  RaiPose rp;
  rp.facing = 0.5f;
  rp.armR = 2.6f;
  rp.mouth = 1;
  DrawRai(c, 110, 470, 0.95f, rp);
  return c;
}

// The canvas is never filled, so what surrounds the lettering stays empty. That lets the same
// picture serve as a keyed file here and be pasted over the night sky of the credits.
Canvas MakeTitle() {
  Canvas c(500, 200);
  // Outer white rim, then the lettering.
  int pad = 16;
  // The margin of 16 has to stay larger than the widest growth below, the 11 pixel rim, or the rim
  // would have no room around the letters.
  Mask m = TextMask("ゆらぽね", 118, pad, true, 1.2f, 4);
  float x = 250 - m.w / 2.0f, y = 92 - m.h / 2.0f;
  Mask rim = Dilate(m, 11), ink = Dilate(m, 6);
  // Painted from back to front: a shadow shifted by (4, 5), the white rim, the ink outline, then
  // the coloured letters. The unshifted layers share x and y, which keeps the outlines even on all
  // sides.
  DrawMask(c, rim, x + 4, y + 5, Solid(Hex(0x6A4AB0)));
  DrawMask(c, rim, x, y, Solid(kWhite));
  DrawMask(c, ink, x, y, Solid(kInk));
  DrawMask(c, m, x, y, Linear(0, y + pad + 20, Hex(0xFFB0D8), 0, y + m.h - pad - 10, Hex(0xFF6A3A)));
  // A gloss band across the tops of the letters.
  DrawMask(c, m, x, y, [&](float, float py) {
    // t runs from 0 to 1 over 26 pixels, starting 34 below the mask's top edge. The white is
    // strongest at the start and fades downwards: 13 pixels in, t is 0.5 and the alpha 0.175.
    // Outside the band the alpha is 0 and the letters stay as they were.
    float t = (py - (y + pad + 18)) / 26;
    return WithAlpha(kWhite, (t > 0 && t < 1) ? 0.35f * (1 - t) : 0.0f);
  });
  PopText(c, "Y U R A P O N E", 22, 250, 178, Hex(0x7FD0FF), Hex(0x3F7FE0), kWhite, 3);
  Sparkle(c, 30, 40, 12, kGold);
  Sparkle(c, 470, 30, 10, Hex(0x9FE6FF));
  Sparkle(c, 475, 150, 8, kGold);
  SuprePose sp;
  sp.eyes = 1;
  sp.mouth = 1;
  DrawSupre(c, 478, 64, 17, sp);
  return c;
}

namespace {

void ConversationBack(const std::string& out) {
  Canvas c(640, 480);
  FillRect(c, 0, 0, 640, 480, Linear(0, 0, Hex(0xFFF0D8), 0, 480, Hex(0xFFD8C0)));
  for (int x = 0; x < 640; x += 40) FillRect(c, x, 0, x + 20, 480, Solid(WithAlpha(kWhite, 0.35f)));
  // Integer division staggers the rows: y 20 gives 0 and starts at x 10, y 60 gives 1 and starts
  // at x 30. The last row is at y 260, just above the floor that is painted from 270.
  for (int y = 20; y < 300; y += 40)
    for (int x = (y / 40 % 2) * 20 + 10; x < 640; x += 40)
      Sparkle(c, float(x), float(y), 4, WithAlpha(Hex(0xFFB070), 0.5f));
  // A window to the sky in the middle, between the two faces.
  Shape win = RoundRect(250, 40, 390, 170, 16);
  Draw(c, win, Linear(0, 40, Hex(0x8FD3FF), 0, 170, Hex(0xFFE6F2)), Hex(0xB07A4A), 6);
  Cloud(c, 300, 110, 0.5f, kWhite, Hex(0xDDE8FF));
  // The bars cross at (320, 105), the middle of the window, and come after the cloud so that they
  // pass in front of it.
  FillRect(c, 318, 40, 322, 170, Solid(Hex(0xB07A4A)));
  FillRect(c, 250, 103, 390, 107, Solid(Hex(0xB07A4A)));
  FillRect(c, 0, 270, 640, 480, Linear(0, 270, Hex(0xC89060), 0, 480, Hex(0x9A6440)));
  WritePngRGB(out + "/img/back/ss_back.png", c, kWhite);
}

void DialogueFrame(const std::string& out) {
  Canvas c(640, 480);
  // Portrait plates: the faces stand at (70, 90)-(230, 250) and (420, 90)-(580, 250).
  struct Side {
    float x0;
    Col rim;
  } sides[2] = {{62, Hex(0xFF9A2E)}, {412, Hex(0x4F8DF0)}};
  for (auto& s : sides) {
    // Each plate is 176 pixels square, which leaves 8 pixels on every side of a 160 pixel
    // portrait: 62 + 8 = 70 and 82 + 8 = 90. The portrait size is that of one cell in the sheets
    // made by Faces.
    Shape plate = RoundRect(s.x0, 82, s.x0 + 176, 258, 24);
    Draw(c, Grow(plate, 4), s.rim, kInk, 3);
    FillShape(c, plate, Radial(s.x0 + 88, 150, 120, kWhite, Hex(0xEAF4FF)));
    for (int i = 0; i < 3; i++) Sparkle(c, s.x0 + 20 + i * 68.0f, 100 + (i % 2) * 130.0f, 5, WithAlpha(s.rim, 0.5f));
  }
  // The telephone line joining them.
  for (int i = 0; i < 34; i++) {
    // 34 steps of 4.6 pixels carry the line from x 246 to about 402, between the grown plates,
    // which end at 242 and begin at 408. Each piece ends at the height where the next one starts,
    // so the wave has no gaps.
    float x0 = 246 + i * 4.6f, x1 = x0 + 4.6f;
    float y0 = 172 + std::sin(i * 0.9f) * 8, y1 = 172 + std::sin((i + 1) * 0.9f) * 8;
    Draw(c, Segment(x0, y0, x1, y1, 1.8f), Hex(0xFF6FA8), kInk, 1.5f);
  }
  // Drawn after the line so that the telephone lies on top where they meet.
  Telephone(c, 325, 130, 0.7f, Hex(0xFF6FA8));
  // Text box: a pale lavender card so black, orange, green and blue text all read.
  Shape box = RoundRect(8, 298, 632, 476, 18);
  Draw(c, Grow(box, 3), kWhite, kInk, 3);
  FillShape(c, box, Linear(0, 298, Hex(0xF4F0FF), 0, 476, Hex(0xE6E0FA)));
  FillShape(c, RoundRect(14, 304, 214, 346, 12), Hex(0xFFFFFF));
  FillShape(c, Sub(RoundRect(12, 302, 216, 348, 13), RoundRect(14, 304, 214, 346, 12)), Hex(0xC8B8F0));
  FillShape(c, RoundRect(24, 351, 616, 353, 1), Hex(0xD4C8F4));
  Sparkle(c, 608, 456, 7, Hex(0xFF9AC8));
  WritePngKeyed(out + "/img/back/s_frame.png", c, kGreen);
}

// Builds two sheets of 2 by 2 cells in one pass, so index i means the same cell in both: 0 and 1
// on top, 2 and 3 below. Each face is finished on its own 160 pixel canvas before being pasted,
// which keeps its extras apart from the neighbouring cells.
void Faces(const std::string& out) {
  Canvas rai(320, 320), sup(320, 320);
  for (int i = 0; i < 4; i++) {
    int cx = (i % 2) * 160, cy = (i / 2) * 160;
    Canvas f(160, 160);
    DrawRaiFace(f, 80, 96, 2.0f, i);
    if (i == 1) {
      Sparkle(f, 24, 30, 8, kGold);
      Sparkle(f, 140, 44, 6, kGold);
    }
    if (i == 3) {
      Draw(f, Segment(132, 18, 132, 36, 3), kGold, kInk, 2);
      Draw(f, Circle(132, 46, 3), kGold, kInk, 2);
    }
    Blit(rai, f, float(cx), float(cy));
    Canvas g(160, 160);
    // A fresh pose for each cell, so the tears and sweat set for the last one cannot leak into
    // another.
    SuprePose p;
    p.cap = true;
    switch (i) {
      case 0:
        p.eyes = 5;
        p.mouth = 4;
        break;
      case 1:
        p.eyes = 1;
        p.mouth = 1;
        break;
      case 2:
        p.eyes = 6;
        p.mouth = 5;
        break;
      default:
        p.eyes = 7;
        p.mouth = 3;
        p.tears = true;
        p.sweat = true;
    }
    DrawSupre(g, 80, 96, 58, p);
    if (i == 2) {  // anger mark
      for (int k = 0; k < 4; k++) {
        // 0.785 is about a quarter of pi, which puts the four strokes on the diagonals. They run
        // from 4 to 11 pixels out, leaving the middle of the mark open.
        float a = float(M_PI) / 2 * k + 0.785f;
        Draw(g,
             Segment(130 + std::cos(a) * 4, 34 + std::sin(a) * 4, 130 + std::cos(a) * 11, 34 + std::sin(a) * 11, 2.4f),
             Hex(0xFF4060), kInk, 1.5f);
      }
    }
    if (i == 1) Sparkle(g, 30, 30, 8, kGold);
    Blit(sup, g, float(cx), float(cy));
  }
  WritePngKeyed(out + "/img/char/face_rai.png", rai, kGreen);
  WritePngKeyed(out + "/img/char/face_sup.png", sup, kGreen);
}

// Draws a shape on a wrapping tile: every copy that may reach into it.
template <class F>
void Wrapped(Canvas& c, F draw) {
  // The callback runs nine times, with offsets of one tile in each direction. A star at x 635 with
  // radius 12 is cut at x 640; its copy at x -5 fills the missing part at the left edge. Shapes
  // must reach less than one tile past the edge, and draw must give the same shape on each call.
  for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) draw(float(i * c.w), float(j * c.h));
}

void ScoreBack(const std::string& out) {
  Canvas c(640, 480);
  // Diagonal stripes whose period divides both 640 and 480, so the tile wraps.
  FillRect(c, 0, 0, 640, 480, [](float x, float y) {
    // The position within an 80 pixel stripe period, from 0 up to 1; 640 holds 8 periods and 480
    // holds 6. The band rises just before the middle and is back to 0 at the end, so one period
    // meets the next without a jump.
    float t = std::fmod(x + y, 80.0f) / 80.0f;
    float band = Smooth(0.46f, 0.5f, t) - Smooth(0.96f, 1.0f, t);
    return Mix(Hex(0xFFF4C8), Hex(0xFFE2EE), band);
  });
  Rng rng(21);
  for (int i = 0; i < 26; i++) {
    // All random values are taken before Wrapped is called. Drawing them inside the callback would
    // give the nine copies different places and sizes and break the seam.
    float x = rng.Range(0, 640), y = rng.Range(0, 480), r = rng.Range(7, 15), rot = rng.Range(0, 1);
    Col col = (i % 3 == 0) ? Hex(0xFFD24A) : (i % 3 == 1 ? Hex(0x8FD3FF) : Hex(0xFF9AC8));
    Wrapped(c,
            [&](float ox, float oy) { Draw(c, Star(x + ox, y + oy, r, r * 0.45f, 5, rot, r * 0.1f), col, kWhite, 2); });
  }
  for (int i = 0; i < 40; i++) {
    float x = rng.Range(0, 640), y = rng.Range(0, 480), r = rng.Range(2, 4);
    Wrapped(c, [&](float ox, float oy) { FillShape(c, Circle(x + ox, y + oy, r), WithAlpha(kWhite, 0.9f)); });
  }
  WritePngRGB(out + "/img/back/score_back.png", c, kWhite);
}

void ScoreTop(const std::string& out) {
  Canvas c(640, 480);
  Shape panel = RoundRect(40, 92, 600, 392, 26);
  Draw(c, Grow(panel, 4), Hex(0xFF9AC8), kInk, 3);
  FillShape(c, panel, Linear(0, 92, Hex(0xFFFDF4), 0, 392, Hex(0xFFF0F6)));
  // Heading ribbon.
  Shape ribbon = RoundRect(190, 28, 450, 84, 20);
  Draw(c, ribbon, Shaded(ribbon, Hex(0x6EC8FF), 0.3f), kInk, 3);
  PopText(c, "RESULT", 40, 320, 56, kWhite, Hex(0xD8F0FF), kInk, 3.5f, 2, 3);
  Sparkle(c, 176, 40, 9, kGold);
  Sparkle(c, 466, 70, 7, kGold);
  // Four lines: label on the left, a slot where the value is printed.
  struct Line {
    const char* label;
    float vy;        // value top
    float sx0, sx1;  // slot
    float sh;        // slot height
  } lines[4] = {{"やっつけた数", 121, 392, 462, 28},
                {"にがした数", 184, 392, 462, 28},
                {"スコア", 250, 350, 494, 28},
                {"ランク", 325, 396, 468, 40}};
  for (auto& l : lines) {
    // Everything on a line hangs on this centre. For the first line it is 121 + 14 = 135, with the
    // slot reaching from 113 to 157, 8 pixels beyond the value on both sides. Moving vy moves
    // label, dot and slot together.
    float cy = l.vy + l.sh / 2;
    Shape slot = RoundRect(l.sx0, l.vy - 8, l.sx1, l.vy + l.sh + 8, 10);
    Draw(c, slot, kWhite, Hex(0xC8B8F0), 2.5f);
    PopText(c, l.label, 30, 220, cy, Hex(0xFF7FB4), Hex(0xE04A8A), kWhite, 3);
    FillShape(c, Circle(80, cy, 6), Hex(0xFFD24A));
  }
  // The pair cheering under the panel.
  SuprePose sp;
  sp.eyes = 1;
  sp.mouth = 1;
  DrawSupre(c, 560, 430, 24, sp);
  RaiPose rp;
  rp.armL = 2.6f;
  rp.armR = 2.6f;
  rp.mouth = 1;
  DrawRai(c, 80, 478, 0.75f, rp);
  WritePngKeyed(out + "/img/back/score_top.png", c, 0x000000);
}

void ClearPicture(const std::string& out) {
  Canvas c(640, 480);
  // Dark at the top, where the green caption stands.
  SkyGradient(c, Hex(0x1E1A4A), Hex(0xFF9AC8));
  Rng rng(5);
  for (int i = 0; i < 50; i++)
    Sparkle(c, rng.Range(0, 640), rng.Range(0, 300), rng.Range(1.5f, 4), WithAlpha(kWhite, 0.8f));
  // Fireworks.
  const uint32_t fw[4] = {0xFFD24A, 0x8FE0FF, 0xFF8FC8, 0x9AF0A0};
  for (int k = 0; k < 4; k++) {
    // The bursts stand 140 pixels apart from x 110 to 530, at y 120 and 180 by turns. Each has 14
    // rays from 14 to 44 pixels out with a dot at 50, so neighbours do not touch.
    float cx = 110 + k * 140.0f, cy = 120 + (k % 2) * 60.0f;
    for (int i = 0; i < 14; i++) {
      float a = float(M_PI) * 2 * i / 14;
      FillShape(
          c, Segment(cx + std::cos(a) * 14, cy + std::sin(a) * 14, cx + std::cos(a) * 44, cy + std::sin(a) * 44, 2.2f),
          Hex(fw[k]));
      FillShape(c, Circle(cx + std::cos(a) * 50, cy + std::sin(a) * 50, 3), Hex(fw[k]));
    }
  }
  Hill(c, 400, 20, 1.0f, 0.013f, Hex(0xB890E8), Hex(0x6A4AB0));
  RaiPose rp;
  rp.armL = 2.7f;
  rp.armR = 2.7f;
  rp.mouth = 1;
  rp.bob = -3;
  DrawRai(c, 320, 440, 1.6f, rp);
  PopText(c, "STAGE CLEAR!", 56, 320, 250, Hex(0xFFFFC0), Hex(0xFFB030), kInk, 5, 3);
  WritePngRGB(out + "/img/clear.png", c, kWhite);
}

void PausePictures(const std::string& out) {
  {
    Canvas c(640, 480);
    FillRect(c, 0, 0, 640, 480, Linear(0, 0, Hex(0x5A4AA8), 0, 480, Hex(0x2E2466)));
    for (int y = 0; y < 480; y += 32)
      for (int x = ((y / 32) % 2) * 16; x < 640; x += 32)
        FillShape(c, Circle(x + 8.0f, y + 8.0f, 3), WithAlpha(kWhite, 0.12f));
    Shape card = RoundRect(140, 150, 500, 330, 30);
    Draw(c, card, Linear(0, 150, Hex(0xFFF7E6), 0, 330, Hex(0xFFE6F2)), kInk, 4);
    PopText(c, "PAUSE", 72, 320, 220, Hex(0xFFB0D8), Hex(0xFF5A9A), kInk, 5, 3, 4);
    SuprePose sp;
    sp.eyes = 2;
    sp.mouth = 0;
    DrawSupre(c, 250, 290, 18, sp);
    sp.eyes = 1;
    DrawSupre(c, 390, 290, 18, sp);
    WritePngRGB(out + "/img/char/bback.png", c, kWhite);
  }
  auto label = [&](const std::string& path, int w, int h, const char* text, Col a, Col b) {
    Canvas c(w, h);
    // The wanted size is 80 percent of the height, cut to a whole number: 51 for the 64 pixel
    // label and 25 for the 32 pixel ones. FitSize also gets the width less 10, since the words
    // differ in length.
    int px = FitSize(text, int(h * 0.8f), w - 10.0f, h + 6.0f, 3);
    PopText(c, text, px, w / 2.0f, h / 2.0f, a, b, kInk, 2.5f);
    WritePngRGBA(out + path, c);
  };
  label("/img/pause.png", 256, 64, "PAUSE", Hex(0xFFB0D8), Hex(0xFF5A9A));
  label("/img/moji/retry.png", 128, 32, "RETRY", Hex(0xFFF2A0), Hex(0xFF9A2E));
  label("/img/moji/Title.png", 128, 32, "TITLE", Hex(0xD8F6FF), Hex(0x4FA8FF));
  label("/img/moji/Exit.png", 128, 32, "EXIT", Hex(0xFFD0E8), Hex(0xFF5FA0));
  {
    // The game screen behind the pause menu: the field, dimmed.
    Canvas c(640, 480);
    SkyGradient(c, Hex(0x6A90C8), Hex(0x4A3A88));
    for (int i = 0; i < 9; i++) Cloud(c, 230 + i * 52.0f, 470 + (i % 2) * 10.0f, 1.0f, Hex(0xA89ED0), Hex(0x7A6AB0));
    // Painted last and opaque, so it hides the parts of the clouds that reach left of x 236.
    FillRect(c, 0, 0, 236, 480, Solid(Hex(0x8A78B8)));
    WritePngRGB(out + "/img/gamegamen.png", c, kWhite);
  }
}

void MenuLabels(const std::string& out) {
  // The file name and the text shown are separate fields, so rewording a label leaves its output
  // path alone. Whatever loads these pictures depends on the names exactly as spelled here.
  struct L {
    const char* file;
    int w;
    const char* text;
    Col a, b;
  } ls[6] = {{"GameLv", 128, "GAME LV", Hex(0xD8F6FF), Hex(0x4FA8FF)},
             {"easy", 80, "EASY", Hex(0xD0FFE0), Hex(0x30C070)},
             {"normal", 112, "NORMAL", Hex(0xFFF2A0), Hex(0xFF9A2E)},
             {"hrad", 80, "HARD", Hex(0xFFD0E8), Hex(0xFF4F6A)},
             {"Highscore", 144, "HIGH SCORE", Hex(0xF0D8FF), Hex(0x8A5CE6)},
             {"exit", 80, "EXIT", Hex(0xFFD0E8), Hex(0xFF5FA0)}};
  for (auto& l : ls) {
    Canvas c(l.w, 32);
    int px = FitSize(l.text, 26, l.w - 6.0f, 38, 3);
    PopText(c, l.text, px, l.w / 2.0f, 16, l.a, l.b, kInk, 2.5f);
    WritePngKeyed(out + "/img/moji2/" + l.file + ".png", c, kGreen);
  }
}

Canvas PointerArrow() {
  Canvas c(32, 32);
  // The fourth point, (11, 16), lies to the right of the two tail points at x 6 and makes the
  // notch at the back; the tip is at (27, 16).
  Shape arrow = Grow(Poly({{6, 7}, {27, 16}, {6, 25}, {11, 16}}), 1.5f);
  Draw(c, arrow, Shaded(arrow, kPink, 0.3f), kInk, 2);
  FillShape(c, Ellipse(12, 13, 3, 1.6f), WithAlpha(kWhite, 0.8f));
  return c;
}

void Pointers(const std::string& out) {
  // One drawing feeds both files, so the keyed pointer and the one with real transparency keep the
  // same shape.
  Canvas a = PointerArrow();
  WritePngKeyed(out + "/img/back/pointer.png", a, 0xFFFFFF);
  WritePngRGBA(out + "/img/pointer.png", a);
}

void Icon(const std::string& out) {
  // Drawn at four times the final size and then reduced, which smooths the edges. The loop limits
  // of 64 and the centre of 32 below follow from 256 / 4 and must change with it.
  Canvas c(256, 256);
  Shape badge = Circle(128, 128, 118);
  Draw(c, badge, Radial(100, 90, 200, Hex(0xFFF4FA), Hex(0x8FD3FF)), kInk, 8);
  Canvas f(160, 160);
  DrawRaiFace(f, 80, 96, 2.0f, 1);
  // Enlarged by 1.5 the face canvas is 240 pixels wide, so an offset of 8 centres it on 256. The
  // face's own centre (80, 96) lands at (128, 160).
  Blit(c, f, 128 - 120, 128 - 112, 1.5f, 1.5f);
  Canvas small = Downsample(c, 4);
  // Keep the badge round: clear what lies outside it.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // Distance from the pixel's centre to a circle of radius 31.5, negative inside. A corner
      // pixel gets about 13 and is cleared; one lying right on the circle gets 0 and keeps half.
      float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) - 31.5f;
      float k = Clamp01(0.5f - d);
      float* p = small.At(x, y);
      // Colours are stored multiplied by alpha, so all four channels shrink together. Scaling
      // alpha alone would leave the rim too bright.
      for (int i = 0; i < 4; i++) p[i] *= k;
    }
  WritePngRGBA(out + "/icon.png", small);
}

}  // namespace

// Writes every picture of this group below out, which is joined directly to paths that begin with
// a slash. The steps share no state and write different files, so their order is free. The menu
// background and the title are saved here because their makers only return a canvas.
void WriteScenePictures(const std::string& out) {
  Logos(out);
  WritePngRGB(out + "/img/back/mainback.png", MakeMainBack(true), kWhite);
  WritePngKeyed(out + "/img/back/title.png", MakeTitle(), 0x000000);
  ConversationBack(out);
  DialogueFrame(out);
  Faces(out);
  ScoreBack(out);
  ScoreTop(out);
  ClearPicture(out);
  PausePictures(out);
  MenuLabels(out);
  Pointers(out);
  Icon(out);
}

}  // namespace ag
