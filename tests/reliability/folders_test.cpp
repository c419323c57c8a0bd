// The game started from folders of every kind the file system holds: names
// that Shift-JIS cannot write start and play with their sound like any other;
// only the current directory's length in Shift-JIS is bounded.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/win32/dmusic.h"
#include "reliability/run_in_dir.h"
#include "shell/shell.h"

namespace {

struct Folder {
  const char* name;
  const char* utf8;  // part of the directory's name, as the file system holds it
};
void PrintTo(const Folder& f, std::ostream* os) { *os << f.name; }

class Folders : public testing::TestWithParam<Folder> {};

// From the first logo into the prologue: every picture and sound loads, and
// the jingles and the music are played from the files of this folder.
TEST_P(Folders, TheGameStartsAndPlaysItsSound) {
  reliability::DataCopy data(GetParam().utf8);
  ASSERT_FALSE(data.Dir().empty());
  harness::RunOptions options;
  options.render = false;
  int prologueFrames = 0;
  const auto r = reliability::RunGameIn(
      data.Dir(), options,
      [&](int) {
        if (g_FrameNo == 23) ++prologueFrames;
        return prologueFrames < 10;
      },
      60000);
  EXPECT_EQ(prologueFrames, 10);
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
  const auto& log = plat::dmusic::PlayLog();
  auto played = [&](const std::string& path) {
    return std::any_of(log.begin(), log.end(), [&](const auto& p) { return p.path == path; });
  };
  EXPECT_TRUE(played("music/BGM/logo/logo02.wav"));
  EXPECT_TRUE(played("music/BGM/speak/op01.mid"));
}

// Hex escapes: the tests' own literals are compiled into Shift-JIS.
INSTANTIATE_TEST_SUITE_P(Names, Folders,
                         testing::Values(Folder{"Ascii", "plain"}, Folder{"Japanese", "\xE3\x82\x86\xE3\x82\x89"},
                                         Folder{"European", "ren\xC3\xA9-\xC3\x85sa-\xC5\x81\xC3\xB3\x64\xC5\xBA"},
                                         Folder{"Emoji", "\xF0\x9F\x8E\xB5"},
                                         Folder{"EmojiAndEuropean", "ren\xC3\xA9\xF0\x9F\x8E\xB5"}),
                         [](const testing::TestParamInfo<Folder>& info) { return std::string(info.param.name); });

// The current directory still has to fit 260 bytes in Shift-JIS; what
// Shift-JIS cannot write counts as it comes out there, a byte a byte.
TEST(FolderLength, ACurrentDirectoryBeyond260BytesIsRefusedAsBefore) {
  reliability::DataCopy data;
  ASSERT_FALSE(data.Dir().empty());
  // 50 times "rené": 250 bytes in UTF-8 and as many in Shift-JIS ("ren??").
  std::string deep = data.Dir() + "/";
  for (int i = 0; i < 50; ++i) deep += "ren\xC3\xA9";
  ASSERT_TRUE(std::filesystem::create_directory(deep));
  harness::RunOptions options;
  options.render = false;
  const auto r = reliability::RunGameIn(
      deep, options, [](int) { return false; }, 10000);
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0], "ERROR: " + harness::Utf8("カレント・ディレクトリの取得に失敗"));
  EXPECT_EQ(r.frames, 0);
}

}  // namespace
