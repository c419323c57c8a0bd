// The prologue picture (the story's premise, scrolling up over black) and the
// credits of the staff roll.
#include "art.h"

namespace ag {

using namespace pal;

namespace {

// Key colour for the prologue, whose canvas is left unfilled around the pictures and text. The
// credits need no key, being opaque.
constexpr uint32_t kGreen = 0x00FF00;

// A rounded picture frame with a scene drawn inside by `scene`.
template <class F>
void Vignette(Canvas& c, float x0, float y0, float x1, float y1, F scene) {
  // The scene gets a canvas of the frame's size and draws from its own (0, 0), so its coordinates
  // do not depend on where the frame stands. The first picture, for example, is 480 by 180.
  Canvas in(int(x1 - x0), int(y1 - y0));
  scene(in);
  Shape frame = RoundRect(x0, y0, x1, y1, 22);
  Draw(c, Grow(frame, 4), kWhite, Hex(0xFF9AC8), 3);
  // Copy the scene through the rounded mask.
  for (int y = 0; y < in.h; y++)
    for (int x = 0; x < in.w; x++) {
      // Turns the signed distance at the pixel's centre into coverage: 1 from half a pixel inside,
      // 0.5 on the edge, 0 from half a pixel outside. This smooths the rounded corners.
      float cov = Clamp01(0.5f - frame.d(x0 + x + 0.5f, y0 + y + 0.5f));
      const float* p = in.At(x, y);
      // Stored colours are multiplied by alpha, and dividing gives the plain colour that Blend is
      // handed along with the alpha. Testing p[3] first avoids dividing by zero. The corner should
      // be at whole pixels, since the target is truncated while the mask is not.
      if (cov > 0 && p[3] > 0) c.Blend(int(x0) + x, int(y0) + y, {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]}, cov);
    }
}

// Centres the lines on x 300, the middle of the 600 pixel canvas, with cy as the middle of the
// whole block. Prologue sets cy 55 pixels below each picture's lower edge, as in 280 + 55 = 335.
void StoryText(Canvas& c, const std::string& s, float cy, int px = 26) {
  DrawTextC(c, s, px, 300, cy, Linear(0, cy - 40, kWhite, 0, cy + 40, Hex(0xFFE6F4)), Hex(0x3A2A6A), 3.5f, 1.45f);
}

void Prologue(const std::string& out) {
  Canvas c(600, 1000);
  PopText(c, "ゆらぽね ものがたり", 40, 300, 48, Hex(0xFFD0E8), Hex(0xFF6FA8), kWhite, 4, 0, 2);
  Sparkle(c, 70, 40, 10, kGold);
  Sparkle(c, 530, 56, 8, Hex(0x9FE6FF));

  // 1: the two lands joined by a rainbow.
  Vignette(c, 60, 100, 540, 280, [](Canvas& v) {
    SkyGradient(v, Hex(0x86CFFF), Hex(0xFFE6F4));
    Rainbow(v, 240, 230, 170, 12, 0.9f);
    Cloud(v, 70, 70, 0.9f, kWhite, Hex(0xDDE8FF));
    Cloud(v, 410, 150, 1.1f, Hex(0xE6DEFF), Hex(0xA898E8));
    Hill(v, 160, 10, 0.3f, 0.02f, Hex(0xFFF2F8), Hex(0xC8B8F0));
    SuprePose p;
    p.eyes = 1;
    p.mouth = 1;
    DrawSupre(v, 400, 120, 14, p);
    RaiPose r;
    r.facing = 0.5f;
    r.armR = 2.5f;
    r.mouth = 1;
    DrawRai(v, 80, 170, 0.55f, r);
  });
  StoryText(c, "そらの国 ソラと くもの下の国は\nむかし にじの橋で つながっていました。", 335);

  // 2: the bridge is gone.
  Vignette(c, 60, 400, 540, 560, [](Canvas& v) {
    SkyGradient(v, Hex(0x6A6AC8), Hex(0xD8B8E8));
    Rainbow(v, 240, 210, 170, 12, 0.35f);
    // A nearly opaque strip in the colour of the upper sky covers the middle of the faint rainbow
    // and makes the gap. The clouds and sparkles come later so that it does not dull them.
    FillShape(v, RoundRect(200, 0, 280, 160, 0), WithAlpha(Hex(0x6A6AC8), 0.85f));
    Cloud(v, 90, 90, 0.9f, Hex(0xE8E4FF), Hex(0xB0A8E0));
    Cloud(v, 400, 110, 0.9f, Hex(0xE8E4FF), Hex(0xB0A8E0));
    for (int i = 0; i < 5; i++) Sparkle(v, 215 + i * 12.0f, 60 + (i % 2) * 30.0f, 4, WithAlpha(kWhite, 0.8f));
  });
  StoryText(c, "けれど ある日 橋は くずれて\nふたつの国は はなればなれに……", 615);

  // 3: the creatures rising.
  Vignette(c, 60, 680, 540, 830, [](Canvas& v) {
    SkyGradient(v, Hex(0x9ED8FF), Hex(0x7A6AD8));
    for (int i = 0; i < 8; i++) Cloud(v, i * 70.0f, 150, 0.8f, Hex(0xE6DEFF), Hex(0xA898E8));
    for (int k = 0; k < 6; k++) {
      SuprePose p;
      p.eyes = k % 3 == 0 ? 1 : 0;
      p.mouth = k % 2;
      p.tail = k;
      // The heights 110, 80 and 50 repeat every three creatures, while the tail value differs for
      // all six.
      DrawSupre(v, 50 + k * 76.0f, 110 - (k % 3) * 30.0f, 14, p);
    }
  });
  StoryText(c, "いま くもの下から スプレたちが\nふわふわ ソラへ のぼってきます。", 885);
  StoryText(c, "ソラを まもるのは まもりびの子 ライ。\nそのとき 電話が なりました。 ピリリリリ……", 958, 22);
  WritePngKeyed(out + "/img/char/op.png", c, kGreen);
}

void Credits(const std::string& out) {
  Canvas c(640, 2100);
  FillRect(c, 0, 0, 640, 2100, Linear(0, 0, Hex(0x14123A), 0, 2100, Hex(0x3A2466)));
  Rng rng(31);
  // No sparkle in the rows below the last screen, which never come into view.
  for (int i = 0; i < 260; i++) {
    // All four values are drawn before the test, so a sparkle that is left out does not shift the
    // ones after it.
    const float x = rng.Range(0, 640), y = rng.Range(0, 2100), r = rng.Range(1, 3.5f), a = rng.Range(0.3f, 0.9f);
    if (y + r < 2012) Sparkle(c, x, y, r, WithAlpha(kWhite, a));
  }
  Canvas title = MakeTitle();
  // The title is 500 wide, so x 70 centres it on 640. It ends at y 260, above the first heading at
  // 320.
  Blit(c, title, 70, 60);

  // Role (or package) lines in blue, the names under them in white.
  struct Entry {
    const char* role;
    const char* names;
  };
  // Counts line breaks plus one, so an empty text still takes up one line.
  auto LineCount = [](const char* t) {
    int n = 1;
    for (; *t; t++) n += *t == '\n';
    return n;
  };
  // Running position of the next line, captured by reference: Heading and Credit both draw at y
  // and then move it on, so the order of the calls is the order on the roll.
  float y = 320;
  auto Heading = [&](const char* text) {
    PopText(c, text, 48, 320, y, Hex(0xFFD0E8), Hex(0xFF6FA8), kWhite, 4, 0, 6);
    y += 76;
  };
  // The first role line is centred on y. The first credit starts at 396 with three role lines and
  // one name: names begin at 396 + 60 + 22 = 478, and y ends at 478 + 29 + 27 = 534. An entry with
  // one line of each takes 78.
  auto Credit = [&](const Entry& e) {
    const float roleGap = 30, nameGap = 29;
    const int roles = LineCount(e.role), names = LineCount(e.names);
    PopText(c, e.role, 24, 320, y + (roles - 1) * roleGap / 2, Hex(0x9FE6FF), Hex(0x6FB8FF), Hex(0x2A1E5A), 3);
    const float top = y + (roles - 1) * roleGap + 22;
    DrawTextC(c, e.names, 24, 320, top + names * nameGap / 2, Solid(kWhite), Hex(0x2A1E5A), 3, 1.2f);
    y = top + names * nameGap + 27;
  };

  // Every role of the game is its own team's.
  Heading("STAFF");
  Credit(
      {"ゲームデザイン・シナリオ・プログラム\nキャラクターデザイン・グラフィック\nおんがく・こうかおん・テストプレイ",
       "ゆらぽね制作チーム"});
  y += 20;
  // What the game is made with and runs on, each by the authors its own
  // package names.
  Heading("MADE WITH");
  // The room here is limited. With these entries y finishes at 1526, just above the last screen at
  // 1535, which does not move with y. One more entry would push the thanks into the closing
  // picture.
  const Entry made[] = {
      {"SDL2", "Sam Lantinga"},
      {"libpng ・ zlib", "The PNG Reference Library Authors\nJean-loup Gailly and Mark Adler"},
      {"FreeType", "The FreeType Project\nDavid Turner, Robert Wilhelm\nand Werner Lemberg"},
      {"fontconfig", "Keith Packard"},
      {"FluidSynth", "Peter Hanappe and others"},
      {"FFmpeg", "Fabrice Bellard ・ The FFmpeg project"},
      {"RocknRoll One", "Fontworks"},
      {"FluidR3_GM SoundFont", "Frank Wen"},
      {"TimGM6mb ・ default-GM", "Tim Brechbill\nand the General MIDI set of your system"},
  };
  for (const Entry& e : made) Credit(e);
  Credit({"スペシャルサンクス", "あそんでくれた みなさん"});

  // Cameos beside the names.
  SuprePose sp;
  sp.eyes = 1;
  sp.mouth = 1;
  // The cameos have fixed places and do not follow y, so they need checking by eye when entries
  // are added or removed.
  DrawSupre(c, 80, 560, 26, sp);
  sp.eyes = 0;
  DrawSupre(c, 570, 1080, 22, sp);
  RaiPose rp;
  rp.facing = 0.4f;
  rp.armR = 2.5f;
  rp.mouth = 1;
  DrawRai(c, 570, 720, 0.9f, rp);
  Draw(c, Star(70, 1280, 22, 10, 5, 0.2f, 2), kGold, kInk, 2.5f);

  // The last screen: rows 1535 to 2014 are what stays on screen when the
  // roll stops, so everything here ends above row 2015.
  {
    const float top = 1535, archTop = top + 20, archH = 380;
    Shape arch = RoundRect(60, archTop, 580, archTop + archH, 40);
    FillShape(c, arch, Linear(0, archTop, Hex(0x86CFFF), 0, archTop + archH, Hex(0xFFE6F4)));
    // Same size as the arch, 580 - 60 by 380. It has no sky of its own: empty pixels are skipped
    // in the copy below, and the gradient already painted in the arch shows through.
    Canvas scene(520, int(archH));
    Rainbow(scene, 260, 340, 240, 14, 0.8f);
    Cloud(scene, 90, 72, 0.9f, kWhite, Hex(0xDDE8FF));
    Cloud(scene, 430, 100, 0.8f, kWhite, Hex(0xDDE8FF));
    Hill(scene, 312, 14, 0.8f, 0.015f, Hex(0xA8E6A0), Hex(0x5AAE6A));
    RaiPose r;
    r.facing = 0.4f;
    r.armR = 1.6f;
    r.armL = 2.4f;
    r.mouth = 1;
    DrawRai(scene, 210, 352, 1.2f, r);
    SuprePose s;
    s.eyes = 1;
    s.mouth = 1;
    s.cap = true;
    DrawSupre(scene, 330, 284, 40, s);
    for (int i = 0; i < 7; i++) Sparkle(scene, 60 + i * 70.0f, 26 + (i % 2) * 28.0f, 6, kGold);
    for (int yy = 0; yy < scene.h; yy++)
      for (int xx = 0; xx < scene.w; xx++) {
        float cov = Clamp01(0.5f - arch.d(60 + xx + 0.5f, archTop + yy + 0.5f));
        const float* p = scene.At(xx, yy);
        if (cov > 0 && p[3] > 0)
          c.Blend(60 + xx, int(archTop) + yy, {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]}, cov);
      }
    // Drawn after the copy as a ring outside the arch, so it frames the scene without covering it.
    FillShape(c, Sub(Grow(arch, 5), arch), Hex(0xFF9AC8));
    PopText(c, "おしまい", 44, 320, archTop + 46, Hex(0xFFD0E8), Hex(0xFF6FA8), kWhite, 4, 2, 4);
    PopText(c, "THANK YOU FOR PLAYING!", 28, 320, archTop + archH + 38, Hex(0xFFF2A0), Hex(0xFFB030), Hex(0x2A1E5A),
            3.5f, 0, 2);
  }
  WritePngRGB(out + "/img/back/staff.png", c, Hex(0x14123A));
}

}  // namespace

// Needs nothing from the other picture groups on disk: the credits build the title afresh with
// MakeTitle instead of reading its file.
void WriteStoryPictures(const std::string& out) {
  Prologue(out);
  Credits(out);
}

}  // namespace ag
