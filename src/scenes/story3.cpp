// Conversation 3, before the third stage: ライ's teatime, interrupted by a
// lecture from スプレ that he sits out over his cup.
#include "scenes/story.h"

// Runs a conversation that opens in dialogue on a fixed page instead of on a ringing telephone.
// While Page is 0, Story3DrawFixedPage supplies the label and line; after the first page turn the
// texts come from the page entries, starting with a narration. The call itself begins at page 3
// and ends at page 20. Init and run reach the same state record through g_Story3Script.
StoryState g_Story3State;

// Each entry is used by exactly one page: 2 by page 1, 0 by page 3, 3 by page 11, 4 by page 16 and
// 1 by page 20. Entries 2 to 4 describe actions and are shown with kNoEffect, so a narration does
// not imply a sound.
const char* const g_Story3Narration[5] = {
    StoryLine(8, "0", "ピリリリ"),
    StoryLine(4, "0", "ピッ"),
    StoryLine(13, "0", "ずずずずず･･･"),
    StoryLine(28, "0", "(受話器を置き茶をすするライ)"),
    StoryLine(18, "0", "(受話器をとるライ)"),
};

// clang-format off
const StoryPage g_Story3Pages[22] = {
    /*  1 */ StoryNarrate(2, kNoEffect, kKeep, kKeep),
    /*  2 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(87, "0,6,6",
              "ぷはぁ～、お茶がうまい！\n"
              "\t\t\t\t\t\tこのまましばらく、\n"
              "\t\t\t\t\t\tのんびりできるといいんだけど･･･")),
    /*  3 */ StoryNarrate(0, kRingEffect, kKeep, kKeep),
    /*  4 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(30, "0", "はぁ、やっぱりそう来るよなぁ。")),
    /*  5 */ StorySay(kKeepSpeaker, 0, kKeep, StoryLine(53, "0,6",
              "はいはい、ライですけど？\n"
              "\t\t\t\t\t\tどうせまたスプレだろ？")),
    /*  6 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(88, "0,6,6,6",
              "なっ、なぜ分かった！？\n"
              "\t\t\t\t\t\t名乗ってもいないのに･･･\n"
              "\t\t\t\t\t\tさすがだな。\n"
              "\t\t\t\t\t\t見直した。")),
    /*  7 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(31, "0", "そんなことでほめられてもなぁ･･･")),
    /*  8 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(90, "0,6,6",
              "ここまでよく守ってきたな。\n"
              "\t\t\t\t\t\tそれは素直にほめてやろう。\n"
              "\t\t\t\t\t\tだが、それもここまでだ！")),
    /*  9 */ StorySay(kKeepSpeaker, kKeep, 2, StoryLine(99, "0,6,6",
              "次の攻撃は今までとは違うぞ。\n"
              "\t\t\t\t\t\tそもそも我が一族というのはだな、\n"
              "\t\t\t\t\t\tはるか三百年前に始まり･･･")),
    /* 10 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(38, "0,6",
              "うわ、始まった･･･\n"
              "\t\t\t\t\t\t長いんだよなぁ")),
    /* 11 */ StoryNarrate(3, kNoEffect, kKeep, kKeep),
    /* 12 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(50, "0,6",
              "ずずずっ･･･ふぅ～。\n"
              "\t\t\t\t\t\tやっぱりお茶はいいねぇ。")),
    /* 13 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(7, "0", "･･･････")),
    /* 14 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(12, "0", "････････････")),
    /* 15 */ StorySay(kKeepSpeaker, 0, kKeep, StoryLine(12, "0", "もういいかな")),
    /* 16 */ StoryNarrate(4, kNoEffect, kKeep, kKeep),
    /* 17 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(82, "0,6,6",
              "と、いうわけなのだ！\n"
              "\t\t\t\t\t\tどうだ、我が一族の偉大さが\n"
              "\t\t\t\t\t\tよーく分かっただろう！")),
    /* 18 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(53, "0,6",
              "あー、ごめんごめん。\n"
              "\t\t\t\t\t\tちっとも聞いてなかったわ。")),
    /* 19 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(72, "0,6,6",
              "き、貴様ぁ～！！\n"
              "\t\t\t\t\t\t次こそ絶対に突破してやるからな！\n"
              "\t\t\t\t\t\tさらばだ！")),
    /* 20 */ StoryNarrate(1, kPushEffect, kKeep, 5),
    /* 21 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(142, "0,6,6,6",
              "はぁ～、あいつの相手も疲れるなぁ･･･\n"
              "\t\t\t\t\t\t次が最後の戦いになりそうだな。\n"
              "\t\t\t\t\t\tあいつも本気で来るだろうしな。\n"
              "\t\t\t\t\t\tオレも気合い入れていくか！")),
    /* 22 */ StorySay(kKeepSpeaker, 0, kKeep, StoryLine(35, "0", "でも、あいつら何で攻めてくるんだ･･･")),
};
// clang-format on

// Page 0: ライ comes home from work. Drawn over whatever label and line the
// state holds, in ライ's colour, until the first page turn.
extern const char* const g_Story3FixedLine = StoryLine(61, "0,6",
                                                       "ふぅ～、今日もよく働いたなぁ。\n"
                                                       "\t\t\t\t\t\tちょっとお茶でも飲むか。");

// Reached through the script's DrawFixedPage pointer. It only draws and changes nothing in the
// state, so page 1 is still the first entry to be applied.
static void Story3DrawFixedPage() {
  // Opaque ARGB with red 255, green 150 and blue 0, which gives 0xFFFF9600. StoryColor is not used
  // because the state's colour need not be ライ's yet.
  const D3DCOLOR rai = 0xFF000000u | (255u << 16) | (150u << 8) | 0u;
  PrintText(kStoryRai.Label, kSpeakerX, kSpeakerY, rai);
  // One call covers both rows, since the string carries its own break and tabs: 31 bytes with the
  // break, 6 tabs and 24 bytes of text make 61.
  PrintText(g_Story3FixedLine, kLineX, kLineY, rai);
}

// StartDialogueMode 1 goes with the fixed page, which is a label and a line rather than narration.
// StartRing is 0 because the ringing belongs to page 3.
const StoryScript g_Story3Script = {
    .State = &g_Story3State,
    .Pages = g_Story3Pages,
    .PageCount = 22,
    .Narration = g_Story3Narration,
    .NarrationCount = 5,
    .Ending = false,
    .StartDialogueMode = 1,
    .StartRing = 0,
    .MusicSlot = 4,
    .Stage = 2,
    .RunScene = 29,
    .NextScene = 2,
    .DrawScreen = Story3DrawSprite,
    .DrawFixedPage = Story3DrawFixedPage,
};

// Page has to return to 0 on each visit, or the fixed page would not be drawn.
void Story3Init(HWND hwnd) { StoryInitScene(hwnd, g_Story3Script); }
// Chooses between fixed page and page entries by the Page value in g_Story3State, so it relies on
// Story3Init.
void Story3Run(HWND hwnd) { StoryRunScene(hwnd, g_Story3Script); }
