// Checks of the data generator: the MIDI writer's encoding, and the data tree
// that the build generated (every file present and of its kind, keyed
// pictures clean, atlas cells filled, the result tile seamless, output
// identical from run to run).
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi.h"
#include "support/scratch.h"

namespace {

const std::string kData = GAMEDATA_DIR;

// A file that cannot be opened comes back as an empty vector, not an error, so callers check the
// size before they index into the bytes.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The casts keep the top byte out of signed arithmetic. Bytes 00 00 01 BA give 0x1BA.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // Rows are packed from the top without padding, 4 bytes per pixel. There is no range check: x
  // must be in 0..w-1 and y in 0..h-1.
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// Decodes any PNG to 8-bit RGBA; a file without transparency gets alpha 255 throughout. Returns
// false when the header or the pixel data cannot be read, and img may then be partly filled.
bool LoadPng(const std::string& path, Image& img) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE below, which works out the buffer size from the format as
  // well as the width and height.
  pi.format = PNG_FORMAT_RGBA;
  img.w = int(pi.width);
  img.h = int(pi.height);
  img.rgba.resize(PNG_IMAGE_SIZE(pi));
  return png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr) != 0;
}

// Each byte carries 7 bits, highest group first, with the top bit set on all but the last byte.
// 0x2000 is 64 * 128 + 0, hence C0 00. The cases sit on both sides of each change in length, up to
// the largest four-byte value.
TEST(MidiWriter, VariableLengthQuantities) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {{0, {0x00}},
               {0x40, {0x40}},
               {0x7F, {0x7F}},
               {0x80, {0x81, 0x00}},
               {0x2000, {0xC0, 0x00}},
               {0x3FFF, {0xFF, 0x7F}},
               {0x4000, {0x81, 0x80, 0x00}},
               {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
               {0x200000, {0x81, 0x80, 0x80, 0x00}},
               {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
  for (auto& c : cases) {
    std::vector<uint8_t> out;
    ag::PutVlq(out, c.value);
    EXPECT_EQ(out, c.bytes) << "value " << c.value;
  }
}

// Walks a track's events; returns the summed delta time, or -1 when malformed.
long WalkTrack(const uint8_t* p, size_t n, bool& endsWithEot, int& noteOns) {
  // noteOns is not reset here, so a caller can sum it over several tracks; endsWithEot is set anew
  // on each call.
  size_t i = 0;
  long t = 0;
  uint8_t status = 0;
  endsWithEot = false;
  while (i < n) {
    uint32_t d = 0;
    // Reads the delta time 7 bits at a time until a byte without the top bit: 81 00 gives (1 << 7)
    // | 0 = 128. The condition also moves i past the byte just read.
    do d = (d << 7) | (p[i] & 0x7F);
    while (p[i++] & 0x80 && i < n);
    t += d;
    // Each event must bring its own status byte; running status, where a repeated one is left out,
    // is not understood here.
    status = p[i++];
    if (status == 0xFF) {
      uint8_t type = p[i++];
      uint32_t len = 0;
      do len = (len << 7) | (p[i] & 0x7F);
      while (p[i++] & 0x80);
      // Skips the payload by its stated length, so meta events of unknown type do no harm to the
      // walk.
      i += len;
      if (type == 0x2F) {
        // True only if no bytes follow the end-of-track event within the chunk.
        endsWithEot = i == n;
        return t;
      }
    } else {
      int hi = status >> 4;
      // A note-on with velocity 0 means note-off in MIDI, so it does not count as a note.
      if (hi == 0x9 && p[i + 1] > 0) noteOns++;
      // Program change (0xC) and channel pressure (0xD) have one data byte, the other channel
      // messages two.
      i += (hi == 0xC || hi == 0xD) ? 1 : 2;
    }
  }
  // The data ran out before an end-of-track event.
  return -1;
}

// The end lies at 1920 ticks, four quarter notes of 480. The second note would stop at 1800 + 400
// = 2200, so both its note-off and the end of the track have to land on 1920 instead.
TEST(MidiWriter, ChunksAndLoopEnd) {
  ag::MidiTrack a, b;
  a.Tempo(0, 120);
  b.Program(0, 0, 5);
  b.Note(0, 480, 0, 60, 100);
  b.Note(1800, 400, 0, 64, 100);  // runs past the end: its note-off is held to the end
  const uint32_t end = 1920;
  auto file = ag::EncodeMidiFile({a, b}, 480, end);
  // The header chunk takes 14 bytes: a 4-byte id, a 4-byte length and 6 bytes of data. The first
  // track chunk therefore starts at offset 14.
  ASSERT_GE(file.size(), 14u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MThd");
  EXPECT_EQ(Be32(&file[4]), 6u);
  EXPECT_EQ(file[9], 1);   // format 1
  EXPECT_EQ(file[11], 2);  // two tracks
  size_t pos = 14;
  int tracks = 0, notes = 0;
  while (pos < file.size()) {
    ASSERT_LE(pos + 8, file.size());
    EXPECT_EQ(std::string(file.begin() + pos, file.begin() + pos + 4), "MTrk");
    uint32_t len = Be32(&file[pos + 4]);
    ASSERT_LE(pos + 8 + len, file.size());
    bool eot = false;
    // The tempo track has its only event at tick 0, yet it must also last 1920 ticks, so that all
    // tracks loop together.
    EXPECT_EQ(WalkTrack(&file[pos + 8], len, eot, notes), long(end)) << "track " << tracks;
    EXPECT_TRUE(eot) << "end-of-track must be the last event of track " << tracks;
    pos += 8 + len;
    tracks++;
  }
  EXPECT_EQ(pos, file.size());
  EXPECT_EQ(tracks, 2);
  // Summed over both tracks; the tempo track adds none.
  EXPECT_EQ(notes, 2);
}

const char* kPictures[] = {"img/back/pim.png",        "img/back/ulo3.png",
                           "img/back/mainback.png",   "img/back/title.png",
                           "img/char/part01.png",     "img/char/op.png",
                           "img/char/black.png",      "img/back/ss_back.png",
                           "img/back/s_frame.png",    "img/char/face_rai.png",
                           "img/char/face_sup.png",   "img/back/play.png",
                           "img/back/frame1.png",     "img/char/rai01.png",
                           "img/char/sup01.png",      "img/char/fu_01.png",
                           "img/char/gauge.png",      "img/char/number.png",
                           "img/char/effect.png",     "img/back/score_back.png",
                           "img/back/score_top.png",  "img/back/staff.png",
                           "img/clear.png",           "img/char/bback.png",
                           "img/pause.png",           "img/gamegamen.png",
                           "img/moji/retry.png",      "img/moji/Title.png",
                           "img/moji/Exit.png",       "img/pointer.png",
                           "img/moji2/GameLv.png",    "img/moji2/easy.png",
                           "img/moji2/normal.png",    "img/moji2/hrad.png",
                           "img/moji2/Highscore.png", "img/moji2/exit.png",
                           "img/back/pointer.png",    "icon.png"};

const char* kMidi[] = {"music/BGM/start/01.mid",       "music/BGM/start/02.mid",       "music/BGM/speak/op01.mid",
                       "music/BGM/speak/part1_01.mid", "music/BGM/speak/part1_02.mid", "music/BGM/speak/part1_03.mid",
                       "music/BGM/speak/part2.mid",    "music/BGM/speak/part3_01.mid", "music/BGM/speak/part3_02.mid",
                       "music/BGM/play/02.mid",        "music/BGM/play/03.mid",        "music/BGM/play/04.mid",
                       "music/BGM/score/01.mid",       "music/BGM/staff/01.mid",       "mid/menu.mid"};

const char* kWav[] = {"music/BGM/logo/logo01.wav", "music/BGM/logo/logo02.wav", "music/SE/cursor.wav",
                      "music/SE/enter.wav",        "music/SE/colltel.wav",      "music/SE/pushtel.wav",
                      "music/SE/gaugeup.wav",      "music/SE/gaugedown.wav",    "music/SE/raiwalk.wav",
                      "music/SE/swing.wav",        "music/SE/sanz.wav",         "music/SE/voiceact01.wav",
                      "music/SE/voiceact02.wav",   "music/SE/bab01.wav",        "music/SE/bab02.wav",
                      "music/SE/bab03.wav",        "music/SE/pos.wav",          "music/SE/gata.wav"};

TEST(GameData, EveryFileIsThereAndOfItsKind) {
  for (const char* p : kPictures) {
    Image img;
    EXPECT_TRUE(LoadPng(kData + "/" + p, img)) << p;
  }
  for (const char* p : kMidi) {
    auto f = ReadAll(kData + "/" + p);
    // 22 bytes are the 14-byte header plus the id and length of one track chunk, so the loop below
    // runs at least once.
    ASSERT_GE(f.size(), 22u) << p;
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "MThd") << p;
    size_t pos = 14;
    int notes = 0;
    bool allEnd = true;
    while (pos + 8 <= f.size()) {
      uint32_t len = Be32(&f[pos + 4]);
      bool eot = false;
      // The walk fills eot before && reads it. A track of zero length fails as well as a malformed
      // one.
      allEnd &= WalkTrack(&f[pos + 8], len, eot, notes) > 0 && eot;
      pos += 8 + len;
    }
    EXPECT_TRUE(allEnd) << p;
    EXPECT_GT(notes, 16) << p;
  }
  for (const char* p : kWav) {
    auto f = ReadAll(kData + "/" + p);
    // The fixed offsets below assume the plain 44-byte header: a 16-byte format chunk followed
    // directly by the data chunk. WAV numbers are little-endian, unlike those in MIDI files.
    ASSERT_GE(f.size(), 44u) << p;
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF") << p;
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ") << p;
    EXPECT_EQ(f[20], 1) << p << ": PCM";
    EXPECT_EQ(f[34], 16) << p << ": 16 bits";
    uint32_t rate = f[24] | f[25] << 8 | f[26] << 16;
    uint32_t bytes = f[40] | f[41] << 8 | f[42] << 16 | uint32_t(f[43]) << 24;
    // The samples must run exactly to the end of the file, with no further chunk after them.
    EXPECT_EQ(bytes, f.size() - 44) << p;
    // Length in seconds, at two bytes per sample and counted as one channel: 88200 bytes at 44100
    // Hz make 1 second.
    EXPECT_LE(double(bytes) / 2 / rate, 2.8) << p;
  }
  auto mpg = ReadAll(kData + "/open.mpg");
  ASSERT_GE(mpg.size(), 4096u);
  EXPECT_EQ(Be32(mpg.data()), 0x000001BAu) << "MPEG program stream pack header";
}

struct Cell {
  const char* file;
  uint32_t key;  // 0xFFFFFFFF: plain picture with alpha
  // Corners as fractions of the picture's size, with v growing downwards. The right and bottom
  // edges are exclusive.
  float u0, v0, u1, v1;
};

// Every cell that the game draws from an atlas.
std::vector<Cell> DrawnCells() {
  std::vector<Cell> cells;
  const uint32_t g = 0x00FF00, plain = 0xFFFFFFFF;
  // Column 0, the standing pose that RaiAtlas also draws in the walk rows, is not on the list. At
  // 960 px an eighth is one 120 px cell.
  for (int f : {1, 2, 3, 4, 5, 6, 7}) cells.push_back({"img/char/rai01.png", g, f / 8.f, 0, f / 8.f + .125f, .125f});
  for (int f : {1, 2, 3, 4, 5, 6, 7}) cells.push_back({"img/char/rai01.png", g, f / 8.f, .125f, f / 8.f + .125f, .25f});
  // Only the key frames are listed; the in-betweens 1, 3 and 5 are left unchecked.
  for (int f : {0, 2, 4}) {
    cells.push_back({"img/char/rai01.png", g, f / 8.f, .25f, f / 8.f + .125f, .375f});
    cells.push_back({"img/char/rai01.png", g, f / 8.f, .375f, f / 8.f + .125f, .5f});
  }
  for (int f : {0, 1, 2, 6}) cells.push_back({"img/char/rai01.png", g, f / 8.f, .75f, f / 8.f + .125f, .875f});
  for (int f = 0; f < 8; f++) {
    cells.push_back({"img/char/sup01.png", g, f / 8.f, 0, f / 8.f + .125f, .125f});
    cells.push_back({"img/char/sup01.png", g, f / 8.f, .25f, f / 8.f + .125f, .375f});
  }
  for (int f = 0; f < 4; f++) cells.push_back({"img/char/sup01.png", g, f / 8.f, .125f, f / 8.f + .125f, .25f});
  cells.push_back({"img/char/part01.png", g, 0, .75f, .125f, .875f});
  for (int f = 0; f < 6; f++) cells.push_back({"img/char/part01.png", g, f / 8.f, .375f, f / 8.f + .125f, .5f});
  // The three block cells of 32 px, at x = 0, 32 and 192 in the 512 px atlas. They must follow the
  // Block calls in PartAtlas.
  cells.push_back({"img/char/part01.png", g, 0, .875f, .0625f, .9375f});
  cells.push_back({"img/char/part01.png", g, .0625f, .875f, .125f, .9375f});
  cells.push_back({"img/char/part01.png", g, .375f, .875f, .4375f, .9375f});
  for (int f = 0; f < 2; f++) cells.push_back({"img/char/part01.png", g, f / 16.f, .9375f, f / 16.f + .0625f, 1});
  // In order: the stage banner, its three figures, the stage clear lettering, the game over board
  // and the gauge label. .8125 * 512 = 416, so the banner covers rows 416 to 511.
  const float nb[][4] = {{0, .8125f, .625f, 1}, {.625f, .8125f, .75f, 1},  {.75f, .8125f, .875f, 1},
                         {.875f, .8125f, 1, 1}, {0, .625f, .625f, .8125f}, {.5f, .25f, 1, .4375f},
                         {0, .5f, .5f, .625f}};
  for (auto& c : nb) cells.push_back({"img/char/number.png", g, c[0], c[1], c[2], c[3]});
  cells.push_back({"img/char/effect.png", plain, 0, 0, 1 / 32.f, 1 / 32.f});
  cells.push_back({"img/char/effect.png", plain, 1 / 32.f, 0, 1 / 16.f, 1 / 32.f});
  for (int f = 0; f < 4; f++) cells.push_back({"img/char/effect.png", plain, f / 8.f, .125f, f / 8.f + .125f, .25f});
  for (int f = 0; f < 5; f++) cells.push_back({"img/char/effect.png", plain, f / 8.f, .25f, f / 8.f + .125f, .375f});
  for (int f = 0; f < 6; f++) cells.push_back({"img/char/effect.png", plain, f / 8.f, .5f, f / 8.f + .125f, .625f});
  // The beam fills the last 64 px column down to row 447.
  cells.push_back({"img/char/effect.png", plain, .875f, 0, 1, .875f});
  for (int i = 0; i < 4; i++) {
    float u = (i % 2) * .5f, v = (i / 2) * .5f;
    cells.push_back({"img/char/face_rai.png", g, u, v, u + .5f, v + .5f});
    cells.push_back({"img/char/face_sup.png", g, u, v, u + .5f, v + .5f});
  }
  return cells;
}

TEST(GameData, EveryDrawnCellHoldsVisiblePixels) {
  for (auto& c : DrawnCells()) {
    Image img;
    ASSERT_TRUE(LoadPng(kData + "/" + c.file, img)) << c.file;
    // The fractions are multiples of 1/32 or coarser binary steps, which float holds exactly, so
    // the truncation loses nothing at these atlas sizes.
    int x0 = int(c.u0 * img.w), y0 = int(c.v0 * img.h), x1 = int(c.u1 * img.w), y1 = int(c.v1 * img.h);
    long visible = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const uint8_t* p = img.At(x, y);
        uint32_t rgb = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        visible += c.key == 0xFFFFFFFF ? (p[3] > 16) : (rgb != c.key);
      }
    // More than a thirtieth of the cell must be drawn: over 136 pixels of a 64 x 64 cell, over 8
    // of a 16 x 16 one. A few stray pixels do not pass for a picture.
    EXPECT_GT(visible, long(x1 - x0) * (y1 - y0) / 30)
        << c.file << " cell (" << c.u0 << ", " << c.v0 << ")-(" << c.u1 << ", " << c.v1 << ")";
  }
}

// With the key 00FF00, a pixel (3, 250, 5) counts as near, since its channels shift down to 0, 31,
// 0 just like the key's. (8, 255, 0) is far enough away, as 8 >> 3 is 1.
TEST(GameData, KeyedPicturesUseTheKeyOnlyWhereTransparent) {
  const struct {
    const char* file;
    uint32_t key;
  } keyed[] = {
      {"img/back/title.png", 0x000000},    {"img/back/score_top.png", 0x000000}, {"img/back/pointer.png", 0xFFFFFF},
      {"img/char/rai01.png", 0x00FF00},    {"img/char/sup01.png", 0x00FF00},     {"img/char/part01.png", 0x00FF00},
      {"img/char/number.png", 0x00FF00},   {"img/char/op.png", 0x00FF00},        {"img/back/s_frame.png", 0x00FF00},
      {"img/char/face_rai.png", 0x00FF00}, {"img/char/face_sup.png", 0x00FF00},  {"img/char/fu_01.png", 0x00FF00},
      {"img/moji2/GameLv.png", 0x00FF00},  {"img/moji2/Highscore.png", 0x00FF00}};
  for (auto& k : keyed) {
    Image img;
    ASSERT_TRUE(LoadPng(kData + "/" + k.file, img)) << k.file;
    int kr = k.key >> 16, kg = (k.key >> 8) & 255, kb = k.key & 255;
    long exact = 0, nearKey = 0;
    for (int y = 0; y < img.h; y++)
      for (int x = 0; x < img.w; x++) {
        const uint8_t* p = img.At(x, y);
        EXPECT_EQ(p[3], 255) << k.file << ": keyed pictures are opaque";
        if (p[0] == kr && p[1] == kg && p[2] == kb)
          exact++;
        else if ((p[0] >> 3) == (kr >> 3) && (p[1] >> 3) == (kg >> 3) && (p[2] >> 3) == (kb >> 3))
          nearKey++;  // would become the key at 5 bits per channel
      }
    // At least one pixel must hold the key itself, or nothing in the picture would be transparent.
    EXPECT_GT(exact, 0) << k.file;
    EXPECT_EQ(nearKey, 0) << k.file;
  }
}

TEST(GameData, ResultTileWrapsSeamlessly) {
  Image img;
  ASSERT_TRUE(LoadPng(kData + "/img/back/score_back.png", img));
  ASSERT_EQ(img.w, 640);
  ASSERT_EQ(img.h, 480);
  // Sum of the three channel differences, from 0 for equal pixels to 765; alpha is ignored.
  auto diff = [&](int xa, int ya, int xb, int yb) {
    const uint8_t *a = img.At(xa, ya), *b = img.At(xb, yb);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  };
  // The step across an edge must look like any step inside the tile.
  double wrapX = 0, inX = 0, wrapY = 0, inY = 0;
  for (int y = 0; y < img.h; y++) {
    // Column 639 meets column 0 when the tile repeats; the step from column 319 to 320 serves as
    // the yardstick.
    wrapX += diff(img.w - 1, y, 0, y);
    inX += diff(img.w / 2 - 1, y, img.w / 2, y);
  }
  for (int x = 0; x < img.w; x++) {
    wrapY += diff(x, img.h - 1, x, 0);
    inY += diff(x, img.h / 2 - 1, x, img.h / 2);
  }
  // The extra 2 per pixel keeps the limit above zero where the middle is flat: with inX = 0 the
  // seam may still differ by 960 over 480 rows.
  EXPECT_LE(wrapX, inX * 2 + 2 * img.h);
  EXPECT_LE(wrapY, inY * 2 + 2 * img.w);
}

// The roll stops with rows 1535 to 2014 of the credits on screen: the last
// screen's lettering must end above row 2015, and the rows below never show.
TEST(GameData, TheCreditsEndOnTheLastScreen) {
  Image img;
  ASSERT_TRUE(LoadPng(kData + "/img/back/staff.png", img));
  ASSERT_EQ(img.w, 640);
  ASSERT_EQ(img.h, 2100);
  // Compares each pixel with the leftmost of its own row, so a background that changes only from
  // top to bottom still counts as plain.
  auto plainRow = [&](int y) {
    for (int x = 1; x < img.w; x++)
      if (std::memcmp(img.At(x, y), img.At(0, y), 3) != 0) return false;
    return true;
  };
  for (int y = 2015; y < img.h; y++) ASSERT_TRUE(plainRow(y)) << "row " << y << " holds more than the background";
  int drawnRows = 0;
  // More than 20 of these 55 rows must hold something besides the background. Without this check,
  // credits that end too early would pass the loop above.
  for (int y = 1960; y < 2015; y++) drawnRows += !plainRow(y);
  EXPECT_GT(drawnRows, 20) << "the last line stands at the bottom of the last screen";
}

TEST(GameData, OutputIsTheSameOnEveryRun) {
  namespace fs = std::filesystem;
  const fs::path dir = scratch::Path("again");
  // Runs the generator afresh into a scratch folder; the listing it prints is dropped, and only
  // its exit status and files matter.
  std::string cmd = std::string(ASSETGEN_EXE) + " " + dir.string() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int files = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    auto rel = fs::relative(e.path(), dir).string();
    // Goes from the new files to the built ones. A file missing from the build reads as empty and
    // so differs from any new file with content.
    EXPECT_EQ(ReadAll(e.path().string()), ReadAll(kData + "/" + rel)) << rel;
    files++;
  }
  // Guards against a run that exits with 0 but writes little or nothing, which would leave the
  // loop with too few files to compare.
  EXPECT_GE(files, 70);
}

}  // namespace
