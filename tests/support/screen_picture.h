// A picture read back from a screen, as the display checks look at it, and
// its saving under the test output folder for a person to look at.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/headless.h"

// 0xRRGGBB per pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  bool Empty() const { return rgb.empty(); }
};

// Saves `p` as `name`.png in the test output folder.
inline void SavePicture(const Picture& p, const std::string& name) {
  plat::headless::Frame f;
  f.width = p.width;
  f.height = p.height;
  for (std::uint32_t c : p.rgb) f.argb.push_back(0xFF000000u | c);
  std::string path = YURA_TEST_OUTPUT_DIR;
  mkdir(path.c_str(), 0755);
  plat::headless::SavePng(f, path + "/" + name + ".png");
}
