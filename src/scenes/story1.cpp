// Conversation 1, before the first stage: ソラ calls for help and ライ
// agrees to go himself; then スプレ, an old playmate whose clan leads the
// other side, calls to announce the attack.
#include "scenes/story.h"

// Holds a two-call conversation as constant data and feeds it to the shared engine through two
// one-line functions. g_Story1Script ties the pieces together: it points to this state record, the
// page entries and the narration table, so the engine receives one reference and reaches the rest
// through it. Pages are written as changes from the page before, so they make sense only when
// applied in order: page 14 names no speaker and relies on ライ still being set from page 11, across
// the hang-up of page 13. Story1Init must come before Story1Run, since both work on the same
// global record.
StoryState g_Story1State;

// Page entries pick these texts by position, so the order here is tied to the script: pages 13 and
// 36 use index 1 with kPushEffect, page 17 uses index 0 with kRingEffect. StoryNarrate takes text
// and effect separately, so swapping the two rows would show the hang-up text while the ringing
// plays. The number given to StoryLine counts Shift-JIS bytes: five full-width characters make 10,
// and with the closing zero the array has N = 11 = 10 + 1. Encoded as UTF-8, the same text would
// take 15 bytes and would not compile.
const char* const g_Story1Narration[2] = {
    StoryLine(10, "0", "ピリリリリ"),  // the telephone rings
    StoryLine(4, "0", "ピッ"),         // a hang-up
};

// clang-format off
const StoryPage g_Story1Pages[38] = {
    /*  1 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(36, "0", "はい、もしもし。こちらライですけど？")),
    /*  2 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(30, "0", "おっ、ソラか！久しぶりだなぁ！")),
    /*  3 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(6, "0", "･･････")),
    /*  4 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(30, "0", "ええっ！？敵が攻めてくるって？")),
    /*  5 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(7, "0", "･･･････")),
    /*  6 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(101, "0,0,4,0",
              "それがさ、親父は今いないんだよ。\n"
              "「世界を見てくる」とか言って\n"
              "\t\t\t\t旅に出ちまったんだ。\n"
              "いつ帰るやら。")),
    /*  7 */ StorySay(kKeepSpeaker, 2, 5, StoryLine(120, "0,0,4,0",
              "だから今この家で戦えるのは、\n"
              "オレひとりしかいないってわけ\n"
              "\t\t\t\t(母さんは町内会の温泉旅行だしな)\n"
              "まいったよなぁ、ホント･･･")),
    /*  8 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(9, "0", "･････････")),
    /*  9 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(128, "0,0,4,0",
              "･･･わかった、わかったよ！\n"
              "そんなに頼まれちゃ、断れねぇもんなぁ。\n"
              "\t\t\t\tしょうがない、親父の代わりに\n"
              "このオレが自分で行ってやるよ！")),
    /* 10 */ StorySay(&kStorySora, kKeep, kKeep, StoryLine(11, "0", "･･･････････")),
    /* 11 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(24, "0", "おう！まかせとけって！！")),
    /* 12 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(110, "0,0,4,0",
              "あ、そうだ。ひとつ頼みがあるんだ。\n"
              "ひとりじゃ心細いからさ･･･\n"
              "\t\t\t\t助っ人を送るの、\n"
              "忘れないでくれよ！じゃあな！")),
    /* 13 */ StoryNarrate(1, kPushEffect, kKeep, kKeep),
    /* 14 */ StorySay(kKeepSpeaker, 2, kKeep, StoryLine(110, "0,4,4,4",
              "ったく、うちの親はいつもこうだ。\n"
              "\t\t\t\t肝心な時に限って\n"
              "\t\t\t\tふたりとも家にいやしねぇ。\n"
              "\t\t\t\t勘弁してくれよなぁ･･･")),
    /* 15 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(14, "0", "･･････がさごそ")),
    /* 16 */ StorySay(kKeepSpeaker, 0, kKeep, StoryLine(100, "0,0,4,0",
              "よし、準備完了っと！\n"
              "おやつも持ったし、水筒も持った。\n"
              "\t\t\t\tハンカチ･･･よし！\n"
              "それじゃ、出発しますか！")),
    /* 17 */ StoryNarrate(0, kRingEffect, kKeep, kKeep),
    /* 18 */ StorySay(kKeepSpeaker, 3, kKeep, StoryLine(41, "0,0",
              "うわっ、また電話！？\n"
              "はいはい、今出ます！")),
    /* 19 */ StorySay(&kStoryUnknown, 0, 0, StoryLine(6, "0", "フフフ")),
    /* 20 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(20, "0", "って、誰だい？あんた")),
    /* 21 */ StorySay(&kStoryUnknown, 3, 1, StoryLine(81, "0,0,4,0",
              "その声、やはりライだな？\n"
              "フフフ、変わらないな、\n"
              "\t\t\t\tそのマヌケな声は。\n"
              "懐かしいよ")),
    /* 22 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(86, "0,4,0",
              "あー、セールスならお断りだ。\n"
              "\t\t\t\t新聞も布団もいらないから。\n"
              "それじゃ、そういうことで！")),
    /* 23 */ StorySay(&kStoryUnknown, kKeep, 4, StoryLine(73, "0,4,0",
              "ま、待て！切るんじゃない！\n"
              "\t\t\t\tこの声を忘れたのか･･･？\n"
              "ボクだよ、ボク！！")),
    /* 24 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(6, "0", "？？？")),
    /* 25 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(45, "0,0",
              "スプレだよ、スプレ！\n"
              "昔よく一緒に遊んだだろ！")),
    /* 26 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(69, "0,0,4",
              "スプレ･･･？ああっ！\n"
              "あの泣き虫スプレか！\n"
              "\t\t\t\tいつもビービー泣いてた！")),
    /* 27 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(80, "0,4,0",
              "な、泣き虫じゃない！\n"
              "\t\t\t\tあれは目にゴミが入ったんだ！\n"
              "それに、昔のボクじゃない！")),
    /* 28 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(84, "0,4,0",
              "へぇ～、毎日ゴミが入ってたんだ？\n"
              "\t\t\t\t大変な目だねぇ。\n"
              "今もまだ入ってんじゃないの～？")),
    /* 29 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(104, "0,0,4,0",
              "う、うるさいっ！\n"
              "そんな話をしに電話したんじゃない！\n"
              "\t\t\t\tいいか、よく聞けよ･･･\n"
              "今日は大事な話があるんだ。")),
    /* 30 */ StorySay(&kStoryRai, 0, 0, StoryLine(27, "0,0",
              "で、何の用なんだ？\n"
              "手短にな")),
    /* 31 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(53, "0,0",
              "ソラから電話があったろう？\n"
              "下から敵が攻めてくるって。")),
    /* 32 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(90, "0,4,0,0",
              "なんでお前がそれを知って･･･\n"
              "\t\t\t\tまさか！\n"
              "お前んとこの一族って、\n"
              "攻めてくる側だってのか！？")),
    /* 33 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(110, "0,0,4,0",
              "その通り！しかもボクの一族が\n"
              "今回の攻撃の先頭に立つのさ。\n"
              "\t\t\t\tフフフ･･･\n"
              "昔のよしみで、わざわざ知らせてやった。")),
    /* 34 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(62, "0,0,0",
              "予告だぁ？\n"
              "相変わらず嫌味ったらしい\n"
              "泣き虫だなぁ、お前ってば。")),
    /* 35 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(111, "0,0,4,0",
              "泣き虫って言うなぁっ！！\n"
              "いいさ、今に見てろよ、ライ！\n"
              "\t\t\t\tこれは宣戦布告だぞ！\n"
              "せいぜい頑張るんだな！じゃあな！")),
    /* 36 */ StoryNarrate(1, kPushEffect, kKeep, 5),
    /* 37 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(40, "0,0",
              "あーあ･･･\n"
              "面倒なことになっちまったなぁ。")),
    /* 38 */ StorySay(kKeepSpeaker, kKeep, kKeep, StoryLine(39, "0,0",
              "ま、やるっきゃないか！\n"
              "いっちょ行くか！")),
};
// clang-format on

const StoryScript g_Story1Script = {
    .State = &g_Story1State,
    .Pages = g_Story1Pages,
    .PageCount = 38,
    .Narration = g_Story1Narration,
    .NarrationCount = 2,
    .Ending = false,
    .StartDialogueMode = 0,
    .StartRing = 1,
    .MusicSlot = 0,
    .Stage = 0,
    .RunScene = 25,
    .NextScene = 2,
    .DrawScreen = Story1DrawSprite,
    .DrawFixedPage = nullptr,
};

// The state record is a global that outlives the scene. Before first use it is all zeros with null
// Speaker and Line, and after a playthrough it can still hold the last page's values, so this call
// has to precede the first Story1Run of each visit. With StartDialogueMode 0 and StartRing 1 the
// conversation opens on narration with the ringing pending, and page 1 is then ライ's answer.
void Story1Init(HWND hwnd) { StoryInitScene(hwnd, g_Story1Script); }
// Must be given the same script as Story1Init, because the page reached is remembered in the state
// that script points to. A right face value is not a cell number: the 4 of page 23 selects cell 3,
// and the 5 of page 36 hides スプレ at the moment he hangs up.
void Story1Run(HWND hwnd) { StoryRunScene(hwnd, g_Story1Script); }
