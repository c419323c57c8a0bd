// The game's cast and shared drawing pieces, in one palette, so every
// picture (play atlases, faces, prologue, credits, movie) shows the same
// characters.
#pragma once

#include <string>

#include "raster.h"

namespace ag {

namespace pal {
inline const Col kInk = Hex(0x2A1E3C);      // outlines: dark plum, never pure black
inline const Col kInkSoft = Hex(0x4A3A66);  // inner lines
inline const Col kSkin = Hex(0xFFDDB8);
inline const Col kHair = Hex(0xFF9A2E);  // ライ's orange
inline const Col kHairDark = Hex(0xE0650F);
inline const Col kTunic = Hex(0x3F9BE0);
inline const Col kPants = Hex(0x3A4A8C);
inline const Col kScarf = Hex(0xFF4F6A);
inline const Col kShoe = Hex(0x8A4A2A);
inline const Col kSupre = Hex(0xA8E2FF);  // スプレ's pale blue
inline const Col kSupreDeep = Hex(0x4F8DF0);
inline const Col kCheek = Hex(0xFF8FB0);
inline const Col kCap = Hex(0x8A5CE6);
inline const Col kGold = Hex(0xFFD24A);
inline const Col kPink = Hex(0xFF6FA8);
inline const Col kMint = Hex(0x6EDDB0);
inline const Col kCream = Hex(0xFFF7E6);
inline const Col kSky = Hex(0x8FD3FF);
inline const Col kSkyLow = Hex(0xFFE6F2);
inline const Col kNight = Hex(0x27235A);
inline const Col kWhite = Hex(0xFFFFFF);
inline const Col kLavender = Hex(0xF0ECFF);
}  // namespace pal

// ライ, feet centred at (x, y); s = 1 draws him about 104 px tall.
struct RaiPose {
  float facing = 0;    // -1 left, 0 front, 1 right
  float stride = 0;    // -1 .. 1: leg swing of the walk
  float bob = 0;       // vertical body offset (px at s = 1)
  float armL = 0.25f;  // arm angles from hanging down, radians (positive: outward)
  float armR = 0.25f;
  bool wand = false;    // holds the star wand in the right hand (or the left when facing left)
  float wandAngle = 0;  // angle of the wand from straight up, radians
  bool blink = false;
  int mouth = 0;  // 0 smile, 1 open grin, 2 "o", 3 wobble
  float scarfWave = 0;
};
void DrawRai(Canvas& c, float x, float y, float s, const RaiPose& p);

// ライ's face for the telephone talks: 0 normal, 1 happy, 2 troubled, 3 surprised.
void DrawRaiFace(Canvas& c, float cx, float cy, float s, int expr);

// A スプレ creature centred at (x, y), radius r.
struct SuprePose {
  int eyes = 0;      // 0 happy dots, 1 closed smile, 2 sad, 3 dizzy spirals, 4 wide, 5 smug, 6 angry, 7 teary
  int mouth = 0;     // 0 smile, 1 open, 2 frown, 3 wobble, 4 smirk, 5 shout
  float tail = 0;    // phase of the wavy hem
  float squash = 1;  // vertical scale
  float turn = 0;    // body rotation (radians)
  float tint = 0;    // 0 normal .. 1 grey-blue (spent)
  bool cap = false;  // the clan leader's cap
  bool tears = false;
  bool sweat = false;
};
void DrawSupre(Canvas& c, float x, float y, float r, const SuprePose& p);

// The hanging weight that ライ swings, centred, radius r.
void DrawPart(Canvas& c, float x, float y, float r, float glint = 0);

// Shared scenery.
void SkyGradient(Canvas& c, Col top, Col bottom, int y0 = 0, int y1 = -1);
void Cloud(Canvas& c, float x, float y, float s, Col col, Col shade);
void Sparkle(Canvas& c, float x, float y, float r, Col col);
void Bubble(Canvas& c, float x, float y, float r);
void Hill(Canvas& c, float baseY, float amp, float phase, float freq, Col col, Col line);
void Rainbow(Canvas& c, float cx, float cy, float r, float w, float alpha = 1);
void Telephone(Canvas& c, float x, float y, float s, Col body);

// Pop lettering: outlined text with a vertical two-colour fill and a soft
// shadow, centred at (cx, cy).
void PopText(Canvas& c, const std::string& s, int px, float cx, float cy, Col top, Col bottom, Col outline, float ow,
             float shadow = 0, float tracking = 0);

Canvas MakeMainBack(bool menu);  // menu: with the card behind the labels and ライ
Canvas MakeTitle();              // transparent around the lettering

// Picture sets.
void WritePlayPictures(const std::string& out);
void WriteScenePictures(const std::string& out);
void WriteStoryPictures(const std::string& out);
bool WriteMovie(const std::string& path);

}  // namespace ag
