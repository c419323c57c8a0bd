// assetgen OUT_DIR [--font PATH]: writes every data file of the game under OUT_DIR.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "art.h"
#include "audio.h"

// Runs the steps in a fixed order and stops at the first one that reports failure. The exit code
// is 2 for wrong usage and 1 when the font or an output fails.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assetgen OUT_DIR [--font PATH]\n");
    return 2;
  }
  std::string out = argv[1];
  std::string font = "/usr/share/fonts/truetype/rocknroll/RocknRollOne-Regular.ttf";
  // Stops one short of the end so that a value always follows the option; if it is given twice,
  // the last one wins.
  for (int i = 2; i + 1 < argc; i++)
    if (std::strcmp(argv[i], "--font") == 0) font = argv[++i];
  if (!ag::InitFont(font)) {
    std::fprintf(stderr, "assetgen: cannot open the font %s (Debian package fonts-rocknroll)\n", font.c_str());
    return 1;
  }
  auto t0 = std::chrono::steady_clock::now();
  // Prints the seconds since t0, so the figures are running totals and not the time of each step.
  auto lap = [&](const char* what) {
    auto t = std::chrono::steady_clock::now();
    std::printf("assetgen: %-10s %6.2f s\n", what, std::chrono::duration<double>(t - t0).count());
    std::fflush(stdout);
  };
  ag::WritePlayPictures(out);
  lap("play");
  ag::WriteScenePictures(out);
  lap("scenes");
  ag::WriteStoryPictures(out);
  lap("story");
  if (!ag::WriteMusic(out)) return 1;
  lap("music");
  if (!ag::WriteSounds(out)) return 1;
  lap("sounds");
  if (!ag::WriteMovie(out + "/open.mpg")) {
    std::fprintf(stderr, "assetgen: cannot write the movie\n");
    return 1;
  }
  lap("movie");
  // The font is released after the movie, the last step that draws.
  ag::DoneFont();
  return 0;
}
