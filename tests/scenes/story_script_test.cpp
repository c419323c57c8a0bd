// The four scripts against their page tables: who speaks, which faces,
// which narration and effect, and the shape of every line (Shift-JIS byte
// length, rows, leading tabs of each row). A wrong entry is reported by
// conversation and page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenes/story.h"

namespace {

// -1: the entry leaves the value as it was (faces) or names none (narration).
struct ExpectedPage {
  // Counts from 1 and has to equal the row's index plus one, so a page inserted in the middle
  // means renumbering the rows after it. Page 0, the first screen, has no row.
  int page;
  char speaker;  // R ライ, S ソラ, U ？？？, P スプレ, B ﾗｲ＆ｽﾌﾟﾚ, - none
  // Face numbers as the page stores them, not cells of the face sheet: a right face of 4 shows the
  // sheet's last cell, and 5 takes the right face off the screen, as on page 36 of conversation 1.
  int left, right;
  int narration;
  char effect;                 // R ringing, P hang-up, - none
  // Counted as strlen counts, with tabs and line breaks included: a full-width character is two
  // bytes and a half-width one is one, so "･･･う" is 3 + 2 = 5.
  int bytes;                   // 0: the entry has no line
  // Null goes with 0 bytes. Such rows have to be skipped before the comparison, since comparing a
  // std::string with a null pointer is undefined.
  const char* tabs;            // leading tabs of each row, e.g. "0,4,4"
  const char* text = nullptr;  // the whole line, where it is given in full
};

// A '-' speaker hands the line to whoever spoke last. Page 14 names nobody, and neither do 13 and
// 12, so its 110 bytes are spoken by page 11's R.
const ExpectedPage kConversation1[] = {
    {1, 'R', 0, -1, -1, '-', 36, "0"},
    {2, '-', -1, -1, -1, '-', 30, "0"},
    {3, 'S', -1, -1, -1, '-', 6, "0", "･･････"},
    {4, 'R', 3, -1, -1, '-', 30, "0"},
    {5, 'S', -1, -1, -1, '-', 7, "0", "･･･････"},
    {6, 'R', 0, -1, -1, '-', 101, "0,0,4,0"},
    {7, '-', 2, 5, -1, '-', 120, "0,0,4,0"},
    {8, 'S', -1, -1, -1, '-', 9, "0", "･････････"},
    {9, 'R', -1, -1, -1, '-', 128, "0,0,4,0"},
    {10, 'S', -1, -1, -1, '-', 11, "0", "･･･････････"},
    {11, 'R', 0, -1, -1, '-', 24, "0"},
    {12, '-', -1, -1, -1, '-', 110, "0,0,4,0"},
    {13, '-', -1, -1, 1, 'P', 0, nullptr},
    {14, '-', 2, -1, -1, '-', 110, "0,4,4,4"},
    {15, '-', -1, -1, -1, '-', 14, "0", "･･････がさごそ"},
    {16, '-', 0, -1, -1, '-', 100, "0,0,4,0"},
    {17, '-', -1, -1, 0, 'R', 0, nullptr},
    {18, '-', 3, -1, -1, '-', 41, "0,0"},
    {19, 'U', 0, 0, -1, '-', 6, "0", "フフフ"},
    {20, 'R', 2, -1, -1, '-', 20, "0", "って、誰だい？あんた"},
    {21, 'U', 3, 1, -1, '-', 81, "0,0,4,0"},
    {22, 'R', 1, -1, -1, '-', 86, "0,4,0"},
    {23, 'U', -1, 4, -1, '-', 73, "0,4,0"},
    {24, 'R', -1, -1, -1, '-', 6, "0", "？？？"},
    {25, 'P', -1, -1, -1, '-', 45, "0,0"},
    {26, 'R', 3, -1, -1, '-', 69, "0,0,4"},
    {27, 'P', -1, 2, -1, '-', 80, "0,4,0"},
    {28, 'R', 1, -1, -1, '-', 84, "0,4,0"},
    {29, 'P', -1, -1, -1, '-', 104, "0,0,4,0"},
    {30, 'R', 0, 0, -1, '-', 27, "0,0"},
    {31, 'P', -1, -1, -1, '-', 53, "0,0"},
    {32, 'R', 2, -1, -1, '-', 90, "0,4,0,0"},
    {33, 'P', -1, 1, -1, '-', 110, "0,0,4,0"},
    {34, 'R', -1, -1, -1, '-', 62, "0,0,0"},
    {35, 'P', -1, 2, -1, '-', 111, "0,0,4,0"},
    {36, '-', -1, 5, 1, 'P', 0, nullptr},
    {37, 'R', -1, -1, -1, '-', 40, "0,0"},
    {38, '-', -1, -1, -1, '-', 39, "0,0"},
};
// No row names narration 0, because that one stands on the first screen, before page 1.
// Continuation rows are indented by six tabs here, against four in conversation 1.
const ExpectedPage kConversation2[] = {
    {1, 'R', 2, -1, -1, '-', 21, "0"},
    {2, 'S', -1, -1, -1, '-', 7, "0", "･･･････"},
    {3, 'R', 0, -1, -1, '-', 90, "0,6,6"},
    {4, '-', -1, -1, -1, '-', 55, "0,0"},
    {5, 'S', -1, -1, -1, '-', 3, "0", "･･･"},
    {6, 'R', 2, -1, -1, '-', 76, "0,6,6"},
    {7, '-', -1, -1, -1, '-', 78, "0,6,6"},
    {8, '-', -1, -1, -1, '-', 36, "0"},
    {9, '-', -1, -1, 3, 'P', 0, nullptr},
    {10, '-', 0, -1, 1, 'R', 0, nullptr},
    {11, 'R', -1, -1, -1, '-', 22, "0"},
    {12, 'P', -1, 1, -1, '-', 72, "0,6"},
    {13, 'R', 3, -1, -1, '-', 126, "0,6,6,6"},
    {14, 'P', 0, 0, -1, '-', 25, "0"},
    {15, 'R', 3, -1, -1, '-', 14, "0", "よかねぇよ！！"},
    {16, 'P', -1, 1, -1, '-', 107, "0,6,6"},
    {17, 'R', 2, 0, -1, '-', 112, "0,6,6,6"},
    {18, 'P', -1, 1, -1, '-', 72, "0,6,6"},
    {19, 'R', -1, -1, -1, '-', 88, "0,6,6"},
    {20, 'P', -1, 2, -1, '-', 89, "0,6,6"},
    {21, '-', -1, 5, 3, 'P', 0, nullptr},
    {22, 'R', 1, -1, -1, '-', 73, "0,6,6"},
    {23, '-', 2, -1, -1, '-', 62, "0,6"},
};
// Narration and effect are independent: pages 1, 11 and 16 show a narration in silence, while 3
// and 20 also sound. The text of page 0 is a string of its own and has its own test below.
const ExpectedPage kConversation3[] = {
    {1, '-', -1, -1, 2, '-', 0, nullptr},
    {2, 'R', 2, -1, -1, '-', 87, "0,6,6"},
    {3, '-', -1, -1, 0, 'R', 0, nullptr},
    {4, 'R', 1, -1, -1, '-', 30, "0"},
    {5, '-', 0, -1, -1, '-', 53, "0,6"},
    {6, 'P', -1, 1, -1, '-', 88, "0,6,6,6"},
    {7, 'R', 1, -1, -1, '-', 31, "0"},
    {8, 'P', -1, -1, -1, '-', 90, "0,6,6"},
    {9, '-', -1, 2, -1, '-', 99, "0,6,6"},
    {10, 'R', -1, -1, -1, '-', 38, "0,6"},
    {11, '-', -1, -1, 3, '-', 0, nullptr},
    {12, '-', -1, -1, -1, '-', 50, "0,6"},
    {13, '-', -1, -1, -1, '-', 7, "0", "･･･････"},
    {14, '-', -1, -1, -1, '-', 12, "0", "････････････"},
    {15, '-', 0, -1, -1, '-', 12, "0", "もういいかな"},
    {16, '-', -1, -1, 4, '-', 0, nullptr},
    {17, 'P', -1, -1, -1, '-', 82, "0,6,6"},
    {18, 'R', -1, -1, -1, '-', 53, "0,6"},
    {19, 'P', -1, 1, -1, '-', 72, "0,6,6"},
    {20, '-', -1, 5, 1, 'P', 0, nullptr},
    {21, 'R', 2, -1, -1, '-', 142, "0,6,6,6"},
    {22, '-', 0, -1, -1, '-', 35, "0"},
};
// Each page of the ending has a line, and none has a narration or an effect. Page 1 sets both
// faces, so the -1 entries after it have a face to keep.
const ExpectedPage kConversation4[] = {
    {1, 'R', 2, 4, -1, '-', 45, "0,4"},
    {2, 'P', -1, -1, -1, '-', 3, "0", "･･･"},
    {3, 'R', -1, -1, -1, '-', 26, "0"},
    {4, 'P', -1, 0, -1, '-', 61, "0,4"},
    {5, 'R', 0, -1, -1, '-', 133, "0,4,4,4"},
    {6, 'P', -1, -1, -1, '-', 3, "0", "･･･"},
    {7, 'R', 2, -1, -1, '-', 123, "0,4,4,4"},
    {8, 'P', -1, 4, -1, '-', 5, "0", "･･･う"},
    {9, 'R', -1, -1, -1, '-', 10, "0", "オラぁ！！"},
    {10, 'P', -1, 2, -1, '-', 25, "0"},
    {11, 'R', -1, -1, -1, '-', 34, "0"},
    {12, 'P', -1, 1, -1, '-', 47, "0,4,4"},
    {13, 'R', 3, -1, -1, '-', 36, "0,4"},
    {14, 'P', -1, 2, -1, '-', 102, "0,4,4,4"},
    {15, 'R', 1, -1, -1, '-', 57, "0,4,4"},
    {16, 'P', -1, -1, -1, '-', 11, "0", "アクマめ･･･"},
    {17, 'R', 0, 0, -1, '-', 86, "0,4,4"},
    {18, 'P', -1, -1, -1, '-', 67, "0,4"},
    {19, 'R', 3, -1, -1, '-', 106, "0,4,4,4"},
    {20, 'P', -1, 2, -1, '-', 73, "0,4"},
    {21, 'R', 0, -1, -1, '-', 5, "0", "･････"},
    {22, 'P', -1, 0, -1, '-', 5, "0", "･････"},
    {23, 'R', 1, -1, -1, '-', 30, "0"},
    {24, 'P', -1, 4, -1, '-', 20, "0"},
    {25, 'R', 2, -1, -1, '-', 32, "0"},
    {26, 'P', -1, -1, -1, '-', 102, "0,4,4,4"},
    {27, 'R', -1, -1, -1, '-', 147, "0,4,4,4"},
    {28, 'P', -1, -1, -1, '-', 135, "0,4,4,4"},
    {29, 'R', 1, -1, -1, '-', 96, "0,4,4,4"},
    {30, 'P', -1, -1, -1, '-', 111, "0,4,4,4"},
    {31, 'R', 0, -1, -1, '-', 32, "0"},
    {32, 'P', -1, 0, -1, '-', 62, "0,4,4"},
    {33, 'R', -1, -1, -1, '-', 114, "0,4,4"},
    {34, 'P', -1, 4, -1, '-', 25, "0"},
    {35, 'R', -1, -1, -1, '-', 145, "0,4,4,4"},
    {36, 'P', -1, 0, -1, '-', 50, "0,4"},
    {37, 'R', -1, -1, -1, '-', 11, "0", "そりゃー･･･"},
    {38, 'P', -1, -1, -1, '-', 6, "0", "･･････"},
    {39, 'R', 2, -1, -1, '-', 93, "0,4,4"},
    {40, 'P', -1, 4, -1, '-', 8, "0", "･･････っ"},
    {41, 'R', -1, -1, -1, '-', 7, "0", "また･･･"},
    {42, 'P', 0, 0, -1, '-', 7, "0", "うん･･･"},
    {43, 'B', 2, 1, -1, '-', 33, "0,4"},
};

// Pairs a script with its table. Both are held as plain pointers without a length, so the counts
// have to follow by hand when a page is added or removed; too large a count would read past the
// array.
struct Conversation {
  const char* name;
  const StoryPage* pages;
  int count;
  const ExpectedPage* expected;
  int expectedCount;
};

const Conversation kConversations[] = {
    {"conversation 1", g_Story1Pages, 38, kConversation1, 38},
    {"conversation 2", g_Story2Pages, 23, kConversation2, 23},
    {"conversation 3", g_Story3Pages, 22, kConversation3, 22},
    {"ending", g_Story4Pages, 43, kConversation4, 43},
};

// Returns the shared speaker object, and pages are compared with it by address. That keeps U and P
// apart although their colours are equal. '-' ends in the default case, as a page that names no
// speaker holds a null pointer.
const StorySpeaker* SpeakerOf(char code) {
  switch (code) {
    case 'R': return &kStoryRai;
    case 'S': return &kStorySora;
    case 'U': return &kStoryUnknown;
    case 'P': return &kStorySupure;
    case 'B': return &kStoryBoth;
    default: return nullptr;
  }
}

// True for the first byte of a two-byte Shift-JIS character. The gap from 0xA0 to 0xDF holds the
// half-width katakana, which are single bytes. The argument has to be unsigned: as a negative
// char, 0x83 would fail both ranges.
bool Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The rows of a line with their leading tabs, and the bytes of each row
// after them; double-byte characters are stepped over whole.
struct Shape {
  std::vector<int> tabs;
  // Leaves out the leading tabs and the line break; a tab later in the row counts here as one
  // byte.
  std::vector<int> rowBytes;
};

// Each byte of the text is counted once: as a leading tab, as a row byte or as a line break.
// "表\n\t\tソ" gives tabs {0, 2} and row bytes {2, 2}, and with its one break that makes the 7 bytes
// of strlen.
Shape ShapeOf(const char* text) {
  Shape s;
  // The first row exists before a byte is read, so back() is valid from the start and even an
  // empty text has one row. A break at the very end likewise opens a last row of 0 bytes.
  s.tabs.push_back(0);
  s.rowBytes.push_back(0);
  bool start = true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // The test of p[1] keeps a lead byte at the very end from stepping over the terminator; it is
    // then counted as a single byte below.
    if (Lead(*p) && p[1]) {
      s.rowBytes.back() += 2;
      start = false;
      // A trail byte can itself lie in the lead range: メ is 0x83 0x81. Read on its own, that 0x81
      // would swallow the byte after it, perhaps a line break.
      ++p;
    } else if (*p == '\n') {
      s.tabs.push_back(0);
      s.rowBytes.push_back(0);
      start = true;
    } else if (*p == '\t' && start) {
      ++s.tabs.back();
    } else {
      ++s.rowBytes.back();
      start = false;
    }
  }
  return s;
}

// Writes the tabs in the notation of the tables: {0, 6, 6} becomes "0,6,6".
std::string TabsOf(const Shape& s) {
  std::string out;
  for (size_t i = 0; i < s.tabs.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(s.tabs[i]);
  }
  return out;
}

TEST(StoryScript, EveryPageNamesTheSpeakerFacesAndNarrationOfItsTable) {
  for (const Conversation& c : kConversations) {
    ASSERT_EQ(c.count, c.expectedCount) << c.name;
    for (int i = 0; i < c.count; ++i) {
      const StoryPage& e = c.pages[i];
      const ExpectedPage& want = c.expected[i];
      // Stops the test at once, since with a row missing or out of order the page numbers in the
      // later messages would be wrong.
      ASSERT_EQ(want.page, i + 1);
      SCOPED_TRACE(std::string(c.name) + ", page " + std::to_string(want.page));
      EXPECT_EQ(e.Speaker, SpeakerOf(want.speaker));
      EXPECT_EQ(e.LeftFace, want.left);
      EXPECT_EQ(e.RightFace, want.right);
      EXPECT_EQ(e.Narration, want.narration);
      const StoryEffect effect = want.effect == 'R' ? kRingEffect : want.effect == 'P' ? kPushEffect : kNoEffect;
      EXPECT_EQ(e.Effect, effect);
      // A page without a line holds a null pointer, not an empty string.
      EXPECT_EQ(e.Line != nullptr, want.bytes != 0);
    }
  }
}

TEST(StoryScript, EveryLineHasItsByteLengthRowsAndTabs) {
  for (const Conversation& c : kConversations) {
    for (int i = 0; i < c.count; ++i) {
      const StoryPage& e = c.pages[i];
      const ExpectedPage& want = c.expected[i];
      // Whether a line is present at all is checked by the test above; here the skip keeps null
      // away from strlen and ShapeOf.
      if (want.bytes == 0 || e.Line == nullptr) continue;
      SCOPED_TRACE(std::string(c.name) + ", page " + std::to_string(want.page));
      EXPECT_EQ(static_cast<int>(std::strlen(e.Line)), want.bytes);
      EXPECT_EQ(TabsOf(ShapeOf(e.Line)), want.tabs);
      if (want.text != nullptr) {
        EXPECT_STREQ(e.Line, want.text);
      }
    }
  }
}

// The frame's text card spans x 8 to 632 and y 298 to 476; lines start at
// (40, 360) in the default font (28 high, 14 wide per byte, a tab as wide as
// a space), so four rows end at 472 and no row may pass x 616.
TEST(StoryScript, EveryRowFitsTheTextCard) {
  for (const Conversation& c : kConversations) {
    for (int i = 0; i < c.count; ++i) {
      const char* line = c.pages[i].Line;
      if (line == nullptr) continue;
      const Shape s = ShapeOf(line);
      SCOPED_TRACE(std::string(c.name) + ", page " + std::to_string(i + 1));
      EXPECT_LE(s.tabs.size(), 4u);
      EXPECT_GE(static_cast<int>(s.rowBytes.size()), 1);
      for (size_t r = 0; r < s.rowBytes.size(); ++r) {
        EXPECT_GT(s.rowBytes[r], 0) << "row " << r + 1 << " is empty";
        // With lines starting at x 40, a row has room for 41 bytes, tabs included: 40 + 14 * 41 =
        // 614, while 42 would reach 628. After six leading tabs, 35 bytes are left.
        EXPECT_LE(kLineX + 14 * (s.tabs[r] + s.rowBytes[r]), 616) << "row " << r + 1;
      }
    }
  }
}

// The index is the number in the narration column of the tables: page 9 of conversation 2 names 3,
// which is the hang-up sound.
TEST(StoryScript, NarrationTables) {
  const char* const ring5 = "ピリリリリ";
  const char* const ring4 = "ピリリリ";
  const char* const push = "ピッ";
  EXPECT_STREQ(g_Story1Narration[0], ring5);
  EXPECT_STREQ(g_Story1Narration[1], push);
  EXPECT_STREQ(g_Story2Narration[0], ring4);
  EXPECT_STREQ(g_Story2Narration[1], ring4);
  EXPECT_STREQ(g_Story2Narration[2], push);
  EXPECT_STREQ(g_Story2Narration[3], push);
  EXPECT_STREQ(g_Story3Narration[0], ring4);
  EXPECT_STREQ(g_Story3Narration[1], push);
  EXPECT_STREQ(g_Story3Narration[2], "ずずずずず･･･");
  EXPECT_STREQ(g_Story3Narration[4], "(受話器をとるライ)");
  // The one narration of our own: a stage direction in parentheses.
  const char* direction = g_Story3Narration[3];
  // An assertion, so that index 27 below is known to lie inside the string.
  ASSERT_EQ(std::strlen(direction), 28u);
  EXPECT_EQ(direction[0], '(');
  EXPECT_EQ(direction[27], ')');
  EXPECT_EQ(ShapeOf(direction).tabs.size(), 1u);
}

// This line is not among the script's pages, so the loops over the conversations do not reach it.
// Its 61 bytes are one break, six tabs and 54 bytes of text in two rows.
TEST(StoryScript, ConversationThreePageZeroLine) {
  EXPECT_EQ(std::strlen(g_Story3FixedLine), 61u);
  EXPECT_EQ(TabsOf(ShapeOf(g_Story3FixedLine)), "0,6");
}

TEST(StoryScript, SpeakerLabelsAndColours) {
  struct Case {
    const StorySpeaker* speaker;
    const char* label;
    int r, g, b;
  } cases[] = {
      {&kStoryRai, "ライ", 255, 150, 0},     {&kStorySora, "ソラ", 50, 255, 50}, {&kStoryUnknown, "？？？", 0, 50, 255},
      {&kStorySupure, "スプレ", 0, 50, 255}, {&kStoryBoth, "ﾗｲ＆ｽﾌﾟﾚ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.speaker->Label, c.label);
    EXPECT_EQ(c.speaker->Red, c.r);
    EXPECT_EQ(c.speaker->Green, c.g);
    EXPECT_EQ(c.speaker->Blue, c.b);
  }
}

// The compile-time check the scripts rely on, on texts whose trail bytes look
// like a line break's neighbours: 表 is 0x95 0x5C, ソ 0x83 0x5C.
TEST(StoryScript, ShapeScanStepsOverDoubleByteCharacters) {
  static_assert(StoryShapeOf("表\n\t\tソ").Rows == 2);
  static_assert(StoryShapeOf("表\n\t\tソ").Tabs[1] == 2);
  static_assert(StoryShapeOf("表\n\t\tソ").Bytes == 7);
  static_assert(StoryShapesEqual(StoryShapeOf("あ\n\t\t\t\tい"), StoryShapeFromPattern(9, "0,4")));
  // The length of 8 is right for this text, 2 + 1 + 3 + 2, so it is the three tabs against the
  // pattern's four that must make the shapes differ.
  static_assert(!StoryShapesEqual(StoryShapeOf("あ\n\t\t\tい"), StoryShapeFromPattern(8, "0,4")));
  // A tab inside a row neither starts a row nor counts as leading: the text has the pattern's 5
  // bytes but one row instead of two.
  static_assert(!StoryShapesEqual(StoryShapeOf("あ\tい"), StoryShapeFromPattern(5, "0,1")));
  // The checks above are made when the file is compiled, so a wrong one stops the build before a
  // test can run.
  SUCCEED();
}

}  // namespace
