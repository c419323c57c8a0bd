// The telephone conversations: one engine that pages through a script of
// page entries, shared by the three conversations before the stages and the
// ending. Each conversation file holds its own state record, narration table
// and script, and hands them to StoryInitScene / StoryRunScene.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell.h"

// The variables of one conversation. The ending uses neither the mode, the
// narration index nor the two effect flags (it is always in dialogue).
struct StoryState {
  std::int32_t DeviceIndex;       // device whose buttons turn the pages: always 0
  std::int32_t Page;              // 0 before the first page turn, then 1 to the last page
  std::int32_t DialogueMode;      // 0: the narration is shown; otherwise label and line
  std::int32_t Red, Green, Blue;  // speaker colour
  std::int8_t NarrationIndex;
  std::int32_t RingPending;  // 1: the next run frame plays the ringing
  std::int32_t PushPending;  // 1: the next run frame plays the hang-up beep
  const char* Speaker;
  const char* Line;
  std::int32_t LeftFace;   // 0-3 cells of the left sheet; anything else hidden
  std::int32_t RightFace;  // 0, 1, 2, 4 = cells 0-3 of the right sheet; else hidden
};

extern StoryState g_Story1State;
extern StoryState g_Story2State;
extern StoryState g_Story3State;
extern StoryState g_Story4State;

extern const char* const g_Story1Narration[2];
extern const char* const g_Story2Narration[4];
extern const char* const g_Story3Narration[5];

// A speaker label and the colour its label and lines are drawn in.
struct StorySpeaker {
  const char* Label;
  std::int32_t Red, Green, Blue;
};

extern const StorySpeaker kStoryRai;      // "ライ"
extern const StorySpeaker kStorySora;     // "ソラ"
extern const StorySpeaker kStoryUnknown;  // "？？？"
extern const StorySpeaker kStorySupure;   // "スプレ"
extern const StorySpeaker kStoryBoth;     // "ﾗｲ＆ｽﾌﾟﾚ"

constexpr std::int32_t kFaceHidden = 5;
constexpr std::int32_t kFaceKeep = -1;  // a page entry that leaves a face as it was
constexpr std::int32_t kNoNarration = -1;

enum StoryEffect : std::int32_t { kNoEffect = 0, kRingEffect = 1, kPushEffect = 2 };

// One page of a script. Null pointers and kFaceKeep keep the page before's
// value; a narration (index with its effect) shows the narration for this page.
struct StoryPage {
  const StorySpeaker* Speaker;
  const char* Line;
  std::int32_t LeftFace;
  std::int32_t RightFace;
  std::int32_t Narration;
  StoryEffect Effect;
};

// Everything that tells one conversation from another.
struct StoryScript {
  StoryState* State;
  const StoryPage* Pages;  // page entry n is Pages[n - 1]
  int PageCount;
  const char* const* Narration;  // null for the ending
  int NarrationCount;
  bool Ending;  // always dialogue, no narration, no effects
  std::int32_t StartDialogueMode;
  std::int32_t StartRing;
  int MusicSlot;
  int Stage;  // g_Stage stored by the end step
  std::uint8_t RunScene;
  std::uint8_t NextScene;
  void (*DrawScreen)(float halfW, float halfH, float cx, float cy, int slot);
  void (*DrawFixedPage)();  // conversation 3's page 0, drawn while Page is 0
};

// Page entries as the scripts write them: a speaker with a line, or a
// narration with its effect; kKeep / kKeepSpeaker leave a value as it was.
constexpr std::int32_t kKeep = kFaceKeep;
constexpr const StorySpeaker* kKeepSpeaker = nullptr;

constexpr StoryPage StorySay(const StorySpeaker* speaker, std::int32_t left, std::int32_t right, const char* line) {
  return StoryPage{speaker, line, left, right, kNoNarration, kNoEffect};
}
constexpr StoryPage StoryNarrate(std::int32_t narration, StoryEffect effect, std::int32_t left, std::int32_t right) {
  return StoryPage{nullptr, nullptr, left, right, narration, effect};
}

extern const StoryPage g_Story1Pages[38];
extern const StoryPage g_Story2Pages[23];
extern const StoryPage g_Story3Pages[22];
extern const StoryPage g_Story4Pages[43];
extern const char* const g_Story3FixedLine;  // conversation 3's page 0, under "ライ"
extern const StoryScript g_Story1Script;
extern const StoryScript g_Story2Script;
extern const StoryScript g_Story3Script;
extern const StoryScript g_Story4Script;

void StoryInitScene(HWND hwnd, const StoryScript& script);
void StoryRunScene(HWND hwnd, const StoryScript& script);
// Applies page entry `page` (1 to PageCount) to the state.
void StoryApplyPage(const StoryScript& script, int page);
// The colour the state's label and line are drawn in.
D3DCOLOR StoryColor(const StoryState& state);

// Text places.
constexpr int kNarrationX = 75, kNarrationY = 360;
constexpr int kSpeakerX = 20, kSpeakerY = 310;
constexpr int kLineX = 40, kLineY = 360;

// ---- the shape of a line, held at compile time ----
//
// A line is Shift-JIS text of one to four rows separated by "\n"; rows after
// the first may start with tabs. Scripts give every line as
// StoryLine(bytes, "tabs of each row", text), e.g. StoryLine(45, "0,4", ...),
// and a line whose shape differs does not compile.

constexpr bool StoryLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Rows of the text and the tabs that start each row (at most 4 rows kept).
struct StoryLineShape {
  int Bytes = 0;
  int Rows = 0;
  int Tabs[8] = {};
};

constexpr StoryLineShape StoryShapeOf(const char* text) {
  StoryLineShape s;
  s.Rows = 1;
  bool rowStart = true;
  for (int i = 0; text[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (StoryLeadByte(c) && text[i + 1] != 0) {  // a double-byte character: its trail byte is not a break or a tab
      rowStart = false;
      ++i;
      continue;
    }
    if (c == '\n') {
      if (s.Rows < 8) ++s.Rows;
      rowStart = true;
    } else if (c == '\t' && rowStart) {
      ++s.Tabs[s.Rows - 1];
    } else {
      rowStart = false;
    }
  }
  int n = 0;
  while (text[n] != 0) ++n;
  s.Bytes = n;
  return s;
}

// "0,4,4" -> rows and tabs.
constexpr StoryLineShape StoryShapeFromPattern(int bytes, const char* pattern) {
  StoryLineShape s;
  s.Bytes = bytes;
  s.Rows = 1;
  for (int i = 0; pattern[i] != 0; ++i) {
    if (pattern[i] == ',') {
      ++s.Rows;
    } else {
      s.Tabs[s.Rows - 1] = s.Tabs[s.Rows - 1] * 10 + (pattern[i] - '0');
    }
  }
  return s;
}

constexpr bool StoryShapesEqual(const StoryLineShape& a, const StoryLineShape& b) {
  if (a.Bytes != b.Bytes || a.Rows != b.Rows) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Tabs[i] != b.Tabs[i]) return false;
  return true;
}

// Not a constant expression when the shape is off, so the script fails to
// compile at the line that is wrong.
inline void StoryLineShapeDiffers() {}

template <std::size_t N>
consteval const char* StoryLine(int bytes, const char* pattern, const char (&text)[N]) {
  if (static_cast<int>(N) != bytes + 1) StoryLineShapeDiffers();  // byte length
  if (!StoryShapesEqual(StoryShapeOf(text), StoryShapeFromPattern(bytes, pattern)))
    StoryLineShapeDiffers();  // rows or tabs
  return text;
}
