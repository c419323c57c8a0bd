// Every picture of the data tree on one sheet, over a checkerboard so that
// transparency shows (keyed pictures with their key colour made clear, as
// the game loads them): test-output/contact_sheet.png, for looking at the art.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/image.h"
#include "support/game_harness.h"

namespace {

namespace fs = std::filesystem;

// Collects the PNG files under the data tree, decodes each one, shrinks it to fit a square cell
// and blends it onto a checkerboard, then writes the sheet as one PNG. A picture that fails to
// decode ends the test before the sheet is written.
constexpr int kCell = 240;
constexpr int kColumns = 6;

// Keyed pictures and their key colours, as the scenes load them.
std::uint32_t KeyOf(const std::string& rel) {
  // These have no key colour and show by their own alpha. Unlisted names fall through to green, so
  // a new picture without a key must be added here.
  static const char* plain[] = {
      "img/back/pim.png",     "img/back/ulo3.png",       "img/back/mainback.png", "img/char/black.png",
      "img/back/ss_back.png", "img/back/play.png",       "img/back/frame1.png",   "img/char/gauge.png",
      "img/char/effect.png",  "img/back/score_back.png", "img/back/staff.png",    "img/clear.png",
      "img/char/bback.png",   "img/pause.png",           "img/gamegamen.png",     "img/moji/retry.png",
      "img/moji/Title.png",   "img/moji/Exit.png",       "img/pointer.png"};
  for (const char* p : plain)
    if (rel == p) return 0;
  if (rel == "img/back/title.png" || rel == "img/back/score_top.png") return 0xFF000000;
  if (rel == "img/back/pointer.png") return 0xFFFFFFFF;
  return 0xFF00FF00;
}

TEST(ContactSheet, EveryPictureDecodesAndGoesOnTheSheet) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(harness::DataDir() + "/img"))
    if (e.path().extension() == ".png") files.push_back(fs::relative(e.path(), harness::DataDir()).string());
  // Directory order is unspecified; sorting keeps each picture's place stable between runs.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 37u);
  // Rounds up: 37 files give (37 + 5) / 6 = 7 rows.
  const int rows = (static_cast<int>(files.size()) + kColumns - 1) / kColumns;
  const int w = kColumns * kCell, h = rows * kCell;
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sheet[static_cast<std::size_t>(y) * w + x] = ((x / 12 + y / 12) % 2) ? 0xFFB8B8C0 : 0xFF7C7C88;
  for (std::size_t i = 0; i < files.size(); ++i) {
    int pw = 0, ph = 0;
    bool alpha = false;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(plat::image::DecodePngFile(harness::DataDir() + "/" + files[i], pw, ph, px, alpha)) << files[i];
    const std::uint32_t key = KeyOf(files[i]);
    // Fits the picture into 232 pixels and never enlarges it: 640x480 gets 0.3625 and becomes
    // 232x174.
    const double scale = std::min({1.0, double(kCell - 8) / pw, double(kCell - 8) / ph});
    const int sw = std::max(1, int(pw * scale)), sh = std::max(1, int(ph * scale));
    const int ox = int(i % kColumns) * kCell + (kCell - sw) / 2, oy = int(i / kColumns) * kCell + (kCell - sh) / 2;
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        // Maps each sheet pixel back to its nearest source pixel, rounding down, so the index
        // stays inside the picture.
        std::uint32_t c = px[static_cast<std::size_t>(int(y / scale)) * pw + int(x / scale)];
        // The key matches whatever the pixel's alpha; skipping it leaves the checkerboard visible.
        if (key && (c | 0xFF000000u) == key) continue;
        if (!alpha && !key) c |= 0xFF000000u;
        // In a keyed picture the remaining pixels are opaque, whatever alpha the file holds.
        const std::uint32_t a = key ? 255 : c >> 24;
        std::uint32_t& d = sheet[static_cast<std::size_t>(oy + y) * w + ox + x];
        // Blends one channel in place: 255 at alpha 128 over 124 gives 48388 / 255 = 189.
        auto mix = [&](int shift) {
          return ((((c >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) / 255) << shift;
        };
        d = 0xFF000000u | mix(16) | mix(8) | mix(0);
      }
    std::printf("%2zu %s %dx%d\n", i, files[i].c_str(), pw, ph);
  }
  fs::create_directories(YURA_TEST_OUTPUT_DIR);
  EXPECT_TRUE(plat::image::EncodePngFile(std::string(YURA_TEST_OUTPUT_DIR) + "/contact_sheet.png", w, h, sheet.data()));
}

}  // namespace
