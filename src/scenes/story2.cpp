// Conversation 2, before the second stage: ライ tells ソラ what the enemy is
// after; then スプレ calls to taunt him until both lose their temper.
#include "scenes/story.h"

// Supplies the pages, narration and settings of a conversation made of two calls, and passes them
// to the shared engine by way of g_Story2Script. The first call is already ringing at the start,
// so page 1 can open with ライ answering. The second is joined on by two narration pages in a row:
// page 9 hangs up, page 10 rings again and also resets the left face to 0. Init and run share the
// state record through the script, and init has to come first.
StoryState g_Story2State;

// Entries 0 and 1 have the same text but different uses: page 10 selects 1 for the second call,
// while no page entry selects 0, which belongs to the opening. Pages 9 and 21 select 3, so the
// unused entry 2 still matters as a place holder. Dropping its row would move the hang-up to index
// 2 and leave a null pointer at index 3, because the array keeps its declared size of 4.
const char* const g_Story2Narration[4] = {
    StoryLine(8, "0", "ピリリリ"),  // the first call
    StoryLine(8, "0", "ピリリリ"),  // the second call
    StoryLine(4, "0", "ピッ"),      // (no page shows it)
    StoryLine(4, "0", "ピッ"),      // a hang-up
};

// clang-format off
const StoryPage g_Story2Pages[23] = {
    /*  1 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(21, "0", "はい、最前線のライ･･･")),
    /*  2 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(7, "0", "･･･････")),
    /*  3 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(90, "0,6,6",
              "うん、もう聞いたよ。\n"
              "\t\t\t\t\t\t敵の先頭はスプレの一族だってな。\n"
              "\t\t\t\t\t\tまさか友達が相手とはな。")),
    /*  4 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(55, "0,0",
              "ガキの頃はよく一緒に遊んだのにさ。\n"
              "なんだか寂しいよな。")),
    /*  5 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(3, "0", "･･･")),
    /*  6 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(76, "0,6,6",
              "で、やつらの狙いだけど、\n"
              "\t\t\t\t\t\tたぶんお前だよ。\n"
              "\t\t\t\t\t\tお前への道を作る気だ。")),
    /*  7 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(78, "0,6,6",
              "昔はソラと下界が\n"
              "\t\t\t\t\t\t橋でつながってたんだろ？\n"
              "\t\t\t\t\t\tそれを取り戻す気なんだ。")),
    /*  8 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(36, "0", "ここはオレが絶対に守り抜いてみせる！")),
    /*  9 */ StoryNarrate(3, kPushEffect, kKeep, kKeep),
    /* 10 */ StoryNarrate(1, kRingEffect, 0, kKeep),
    /* 11 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(22, "0", "はいはい、今度は何だ？")),
    /* 12 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(72, "0,6",
              "フフフ･･･なかなかやるじゃないか、ライ。\n"
              "\t\t\t\t\t\t田舎者にしては上出来だよ。")),
    /* 13 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(126, "0,6,6,6",
              "お前なぁ･･･戦ってる最中に電話すんなよ！\n"
              "\t\t\t\t\t\tだいたいさ、うちの番号\n"
              "\t\t\t\t\t\tどうやって調べたんだ？\n"
              "\t\t\t\t\t\t教えた覚えはないぞ！！")),
    /* 14 */ StorySay(&kStorySupure, 0, 0, StoryLine(25, "0", "細かいことはいいだろう･･･")),
    /* 15 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(14, "0", "よかねぇよ！！")),
    /* 16 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(107, "0,6,6",
              "まあいい･･･教えてやろう。\n"
              "\t\t\t\t\t\t今までの攻撃は、ほんの小手調べさ。\n"
              "\t\t\t\t\t\tお前の力を試させてもらったんだよ。")),
    /* 17 */ StorySay(&kStoryRai, 2, 0, StoryLine(112, "0,6,6,6",
              "小手調べ、ねぇ･･･\n"
              "\t\t\t\t\t\tで、どうだったんだよ？\n"
              "\t\t\t\t\t\tオレの実力、よく分かったか？\n"
              "\t\t\t\t\t\t感想を聞かせてもらおう。")),
    /* 18 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(72, "0,6,6",
              "ハハハハハ！\n"
              "\t\t\t\t\t\tまあまあ、ってところかな。\n"
              "\t\t\t\t\t\t思ったよりはやるね。")),
    /* 19 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(88, "0,6,6",
              "なんだと～！？\n"
              "\t\t\t\t\t\t余裕ぶってられるのも今のうちだぞ！\n"
              "\t\t\t\t\t\t覚えてろよ、泣き虫スプレ！")),
    /* 20 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(89, "0,6,6",
              "泣き虫って言うなーっ！！\n"
              "\t\t\t\t\t\tもう怒った･･･次からは本気だ！\n"
              "\t\t\t\t\t\t覚悟しておけよ、ライ！")),
    /* 21 */ StoryNarrate(3, kPushEffect, kKeep, 5),
    /* 22 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(73, "0,6,6",
              "はぁ･･･あいつ、\n"
              "\t\t\t\t\t\tまだ昔にしがみついてんのか。\n"
              "\t\t\t\t\t\tしょうがないな。")),
    /* 23 */ StorySay(kKeepSpeaker, 2, kKeep, StoryLine(62, "0,6",
              "ま、何が来ても、やることは同じ･･･\n"
              "\t\t\t\t\t\tここを守り抜くだけだ！")),
};
// clang-format on

const StoryScript g_Story2Script = {
    .State = &g_Story2State,
    .Pages = g_Story2Pages,
    .PageCount = 23,
    .Narration = g_Story2Narration,
    .NarrationCount = 4,
    .Ending = false,
    .StartDialogueMode = 0,
    .StartRing = 1,
    .MusicSlot = 3,
    .Stage = 1,
    .RunScene = 27,
    .NextScene = 2,
    .DrawScreen = Story2DrawSprite,
    .DrawFixedPage = nullptr,
};

// StartRing 1 supplies the ringing of the first call; the script itself contains just one
// kRingEffect, on page 10, for the second.
void Story2Init(HWND hwnd) { StoryInitScene(hwnd, g_Story2Script); }
// Pages that keep a value depend on the pages before them having been applied: page 23 names no
// speaker and takes ライ from page 22.
void Story2Run(HWND hwnd) { StoryRunScene(hwnd, g_Story2Script); }
