// Every data file damaged five ways (missing, empty, cut to half, random
// bytes, a FIFO in its place), and every picture's header made to lie about
// its size, each in the scene that loads it: the load reports its error box,
// the frame ends and the program shuts down, with no crash or hang (the
// sanitizer build of this test is the leak check).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "reliability/run_in_dir.h"
#include "shell/shell.h"
#include "support/png_edit.h"

namespace {

enum class Kind { Picture, Sound, Movie };
enum class Damage {
  Missing,
  Empty,
  Half,
  Random,
  Fifo,
  // Pictures only: the header claims another size than the data holds.
  FewerRows,
  MoreRows,
  Wider,
  Huge,  // 8192 x 8192, beyond the device's largest texture
};

struct DataFile {
  const char* path;
  int scene;  // a scene whose init loads it
  Kind kind;
};

constexpr int kTitle = 0, kPlay = 2, kClear = 8, kSecondLogo = 10, kMovie = 12, kFirstLogo = 14, kMenu = 16,
              kScore = 18, kPause = 20, kPrologue = 22, kStory1 = 24, kStaffRoll = 32, kRetry = 34;

const DataFile kFiles[] = {
    {"img/back/pim.png", kFirstLogo, Kind::Picture},
    {"img/back/ulo3.png", kSecondLogo, Kind::Picture},
    {"img/back/mainback.png", kTitle, Kind::Picture},
    {"img/back/title.png", kTitle, Kind::Picture},
    {"img/char/part01.png", kTitle, Kind::Picture},
    {"img/char/op.png", kPrologue, Kind::Picture},
    {"img/char/black.png", kPrologue, Kind::Picture},
    {"img/back/ss_back.png", kStory1, Kind::Picture},
    {"img/back/s_frame.png", kStory1, Kind::Picture},
    {"img/char/face_rai.png", kStory1, Kind::Picture},
    {"img/char/face_sup.png", kStory1, Kind::Picture},
    {"img/back/play.png", kPlay, Kind::Picture},
    {"img/back/frame1.png", kPlay, Kind::Picture},
    {"img/char/rai01.png", kPlay, Kind::Picture},
    {"img/char/sup01.png", kPlay, Kind::Picture},
    {"img/char/fu_01.png", kPlay, Kind::Picture},
    {"img/char/gauge.png", kPlay, Kind::Picture},
    {"img/char/number.png", kPlay, Kind::Picture},
    {"img/char/effect.png", kPlay, Kind::Picture},
    {"img/back/score_back.png", kScore, Kind::Picture},
    {"img/back/score_top.png", kScore, Kind::Picture},
    {"img/back/staff.png", kStaffRoll, Kind::Picture},
    {"img/clear.png", kClear, Kind::Picture},
    {"img/char/bback.png", kPause, Kind::Picture},
    {"img/pause.png", kPause, Kind::Picture},
    {"img/gamegamen.png", kPause, Kind::Picture},
    {"img/moji/retry.png", kPause, Kind::Picture},
    {"img/moji/Title.png", kPause, Kind::Picture},
    {"img/moji/Exit.png", kPause, Kind::Picture},
    {"img/pointer.png", kPause, Kind::Picture},
    {"img/moji2/GameLv.png", kMenu, Kind::Picture},
    {"img/moji2/easy.png", kMenu, Kind::Picture},
    {"img/moji2/normal.png", kMenu, Kind::Picture},
    {"img/moji2/hrad.png", kMenu, Kind::Picture},
    {"img/moji2/Highscore.png", kMenu, Kind::Picture},
    {"img/moji2/exit.png", kMenu, Kind::Picture},
    {"img/back/pointer.png", kMenu, Kind::Picture},
    {"music/BGM/logo/logo01.wav", kFirstLogo, Kind::Sound},
    {"music/BGM/logo/logo02.wav", kSecondLogo, Kind::Sound},
    {"music/BGM/start/01.mid", kTitle, Kind::Sound},
    {"music/BGM/start/02.mid", kTitle, Kind::Sound},
    {"music/SE/cursor.wav", kTitle, Kind::Sound},
    {"music/SE/enter.wav", kTitle, Kind::Sound},
    {"music/BGM/speak/op01.mid", kPrologue, Kind::Sound},
    {"music/BGM/speak/part1_01.mid", kStory1, Kind::Sound},
    {"music/BGM/speak/part1_02.mid", kStory1, Kind::Sound},
    {"music/BGM/speak/part1_03.mid", kStory1, Kind::Sound},
    {"music/BGM/speak/part2.mid", kStory1, Kind::Sound},
    {"music/BGM/speak/part3_01.mid", kStory1, Kind::Sound},
    {"music/BGM/speak/part3_02.mid", kStory1, Kind::Sound},
    {"music/SE/colltel.wav", kStory1, Kind::Sound},
    {"music/SE/pushtel.wav", kStory1, Kind::Sound},
    {"music/BGM/play/02.mid", kPlay, Kind::Sound},
    {"music/BGM/play/03.mid", kPlay, Kind::Sound},
    {"music/BGM/play/04.mid", kPlay, Kind::Sound},
    {"music/SE/gaugeup.wav", kPlay, Kind::Sound},
    {"music/SE/gaugedown.wav", kPlay, Kind::Sound},
    {"music/SE/raiwalk.wav", kPlay, Kind::Sound},
    {"music/SE/swing.wav", kPlay, Kind::Sound},
    {"music/SE/sanz.wav", kPlay, Kind::Sound},
    {"music/SE/voiceact01.wav", kPlay, Kind::Sound},
    {"music/SE/voiceact02.wav", kPlay, Kind::Sound},
    {"music/SE/bab01.wav", kPlay, Kind::Sound},
    {"music/SE/bab02.wav", kPlay, Kind::Sound},
    {"music/SE/bab03.wav", kPlay, Kind::Sound},
    {"music/SE/pos.wav", kPlay, Kind::Sound},
    {"music/SE/gata.wav", kPlay, Kind::Sound},
    {"music/BGM/score/01.mid", kScore, Kind::Sound},
    {"music/BGM/staff/01.mid", kStaffRoll, Kind::Sound},
    {"mid/menu.mid", kMenu, Kind::Sound},
    {"open.mpg", kMovie, Kind::Movie},
};

struct Case {
  DataFile file;
  Damage damage;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const auto& f : kFiles) {
    for (Damage d : {Damage::Missing, Damage::Empty, Damage::Half, Damage::Random, Damage::Fifo})
      cases.push_back({f, d});
    if (f.kind == Kind::Picture)
      for (Damage d : {Damage::FewerRows, Damage::MoreRows, Damage::Wider, Damage::Huge}) cases.push_back({f, d});
  }
  return cases;
}

std::string CaseWords(const Case& c) {
  std::string name;
  for (const char* p = c.file.path; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  static const char* const kDamage[] = {"Missing",   "Empty",    "Half",  "Random", "Fifo",
                                        "FewerRows", "MoreRows", "Wider", "Huge"};
  return name + "_" + kDamage[static_cast<int>(c.damage)];
}
std::string CaseName(const testing::TestParamInfo<Case>& info) { return CaseWords(info.param); }
void PrintTo(const Case& c, std::ostream* os) { *os << CaseWords(c); }

void Damage(const std::string& path, Damage damage, unsigned seed) {
  namespace fs = std::filesystem;
  const auto size = fs::file_size(path);
  switch (damage) {
    case Damage::Missing: fs::remove(path); break;
    case Damage::Empty: fs::resize_file(path, 0); break;
    case Damage::Half: fs::resize_file(path, size / 2); break;
    case Damage::Random: {
      std::mt19937 rng(seed);
      std::string bytes(size, '\0');
      for (auto& b : bytes) b = static_cast<char>(rng() & 0xFF);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      break;
    }
    case Damage::Fifo:
      // Nothing ever writes into it: a reader that waits on it hangs.
      fs::remove(path);
      if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
      break;
    case Damage::FewerRows:
    case Damage::MoreRows:
    case Damage::Wider:
    case Damage::Huge: {
      std::ifstream in(path, std::ios::binary);
      const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::uint32_t w = harness::HeaderWidth(png), h = harness::HeaderHeight(png);
      const std::string lie = damage == Damage::FewerRows  ? harness::WithHeaderSize(png, w, h - 1)
                              : damage == Damage::MoreRows ? harness::WithHeaderSize(png, w, h + 1)
                              : damage == Damage::Wider    ? harness::WithHeaderSize(png, w + 1, h)
                                                           : harness::WithHeaderSize(png, 8192, 8192);
      if (lie.empty()) ADD_FAILURE() << path << " has no header to change";
      std::ofstream(path, std::ios::binary | std::ios::trunc) << lie;
      break;
    }
  }
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// As recorded: the caption, then the text.
std::string ExpectedBox(const DataFile& f) {
  const std::string caption = "ERROR: ";
  switch (f.kind) {
    case Kind::Picture: return caption + BaseName(f.path) + harness::Utf8(" をテクスチャとして読み込めませんでした");
    case Kind::Sound: return caption + harness::Utf8("MIDIファイルのロードに失敗");
    case Kind::Movie: return caption + harness::Utf8("ムービーファイルが見つかりません");
  }
  return {};
}

// The first half of the movie is a whole movie of half the length: its
// pictures decode, so it plays to its (earlier) end and the title follows.
// Every other damage is refused: the picture and sound readers check every
// size against the file, so a cut file fails to load like a missing one.
bool StillLoads(const Case& c) { return c.file.kind == Kind::Movie && c.damage == Damage::Half; }

class BadData : public testing::TestWithParam<Case> {};

TEST_P(BadData, ShowsItsErrorBoxAndEndsAfterThatFrame) {
  const Case& c = GetParam();
  reliability::DataCopy data;
  ASSERT_FALSE(data.Dir().empty());
  Damage(data.PathOf(c.file.path), c.damage, static_cast<unsigned>(std::hash<std::string>{}(c.file.path)));
  // A reader that waits on the FIFO never returns: end the test process then,
  // long before the suite's own time limit.
  struct Watchdog {
    explicit Watchdog(bool on) {
      if (on) alarm(60);
    }
    ~Watchdog() { alarm(0); }
  } watchdog(c.damage == Damage::Fifo);

  harness::RunOptions options;
  options.startScene = c.file.scene;
  options.render = false;
  if (StillLoads(c)) {
    const auto result = reliability::RunGameIn(
        data.Dir(), options, [](int) { return g_FrameNo != 1; }, 120000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.messageBoxes.empty()) << result.messageBoxes.front();
    EXPECT_EQ(result.exitCode, 0);
    return;
  }
  const auto result = reliability::RunGameIn(data.Dir(), options, nullptr, 20000);

  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  // The scene's init and run both ran in that one frame; no frame followed.
  EXPECT_EQ(result.frames, 1);
  ASSERT_FALSE(result.messageBoxes.empty());
  for (const auto& box : result.messageBoxes) EXPECT_EQ(box, ExpectedBox(c.file));
  EXPECT_FALSE(plat::headless::WindowOpen());
  EXPECT_FALSE(plat::headless::AudioOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadData, testing::ValuesIn(AllCases()), CaseName);

// The undamaged copy loads in every one of those scenes without a box, so
// each case above fails by its own damage alone.
class GoodData : public testing::TestWithParam<int> {};

TEST_P(GoodData, EveryLoadingSceneStartsWithoutABox) {
  reliability::DataCopy data;
  harness::RunOptions options;
  options.startScene = GetParam();
  options.render = false;
  const auto result = reliability::RunGameIn(
      data.Dir(), options, [](int frame) { return frame < 2; }, 20000);
  EXPECT_TRUE(result.messageBoxes.empty()) << result.messageBoxes.front();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.frames, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, GoodData,
                         testing::Values(kTitle, kPlay, kClear, kSecondLogo, kMovie, kFirstLogo, kMenu, kScore, kPause,
                                         kPrologue, kStory1, kStaffRoll, kRetry),
                         [](const testing::TestParamInfo<int>& info) { return "Scene" + std::to_string(info.param); });

}  // namespace
