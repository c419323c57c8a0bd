// The ending, after the third stage: ライ and the beaten スプレ make up. Always
// in dialogue, with no narration and no effects; leads to the staff roll.
#include "scenes/story.h"

// Plays the closing dialogue from 43 page entries, all built with StorySay, so no entry carries a
// narration or an effect. That is what allows the script to leave Narration null with a count of 0
// and to set Ending. Page 1 gives speaker, line and both faces, so from there on nothing shown
// depends on the starting values. Each page names its speaker: ライ on odd pages and スプレ on even
// ones up to 42, then the joint label on 43. As in the other conversations, Story4Init prepares
// the record that Story4Run goes on using, and both find it through g_Story4Script.
StoryState g_Story4State;

// clang-format off
const StoryPage g_Story4Pages[43] = {
    /*  1 */ StorySay(&kStoryRai, 2, 4, StoryLine(45, "0,4",
              "勝負はついたな、スプレ。\n"
              "\t\t\t\tもうあきらめろ。")),
    /*  2 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(3, "0", "･･･")),
    /*  3 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(26, "0", "もう手駒は残ってないだろ？")),
    /*  4 */ StorySay(&kStorySupure, kKeep, 0, StoryLine(61, "0,4",
              "ああ、ボクの負けだ。\n"
              "\t\t\t\t全部ボクのせいだ。罰はボクが受ける。")),
    /*  5 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(133, "0,4,4,4",
              "罰を決めるのはオレじゃない、ソラだ。\n"
              "\t\t\t\tそれにしても、あの泣き虫スプレが\n"
              "\t\t\t\t軍団の総大将だったなんてなぁ。\n"
              "\t\t\t\tまだ信じられないよ。")),
    /*  6 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(3, "0", "･･･")),
    /*  7 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(123, "0,4,4,4",
              "でも、これだけは許せねぇ！\n"
              "\t\t\t\tお前のせいで、オレの大事な\n"
              "\t\t\t\tお茶の時間が台無しになったんだ！\n"
              "\t\t\t\t覚悟はできてるだろうな！")),
    /*  8 */ StorySay(&kStorySupure, kKeep, 4, StoryLine(5, "0", "･･･う")),
    /*  9 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(10, "0", "オラぁ！！")),
    /* 10 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(25, "0", "いったぁっ！！いたたた･･･")),
    /* 11 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(34, "0", "ま、今のデコピンで勘弁してやるよ。")),
    /* 12 */ StorySay(&kStorySupure, kKeep, 1, StoryLine(47, "0,4,4",
              "･･･プッ\n"
              "\t\t\t\tアハハハハ！\n"
              "\t\t\t\tデ、デコピンって！")),
    /* 13 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(36, "0,4",
              "おい･･･\n"
              "\t\t\t\t当たりどころ悪かったか？")),
    /* 14 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(102, "0,4,4,4",
              "いや、大丈夫、大丈夫。\n"
              "\t\t\t\tただ、ライは相変わらず\n"
              "\t\t\t\t甘いなぁと思ってさ。\n"
              "\t\t\t\tホント、昔のまんまだ･･･")),
    /* 15 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(57, "0,4,4",
              "ちぇっ･･･\n"
              "\t\t\t\t頭がおかしくなった方が\n"
              "\t\t\t\t面白かったのに。")),
    /* 16 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(11, "0", "アクマめ･･･")),
    /* 17 */ StorySay(&kStoryRai, 0, 0, StoryLine(86, "0,4,4",
              "甘くて結構！\n"
              "\t\t\t\tオレはこういうやり方しかできないし、\n"
              "\t\t\t\tこれを変える気もないからな。")),
    /* 18 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(67, "0,4",
              "ボクは、ライのそういうところが\n"
              "\t\t\t\t昔から、ずっと好きだったんだよ。")),
    /* 19 */ StorySay(&kStoryRai, 3, kKeep, StoryLine(106, "0,4,4,4",
              "うわ･･･気持ちわるっ！\n"
              "\t\t\t\tやっぱりデコピンで頭の打ちどころが\n"
              "\t\t\t\t悪かったんじゃないか？\n"
              "\t\t\t\t医者、行くか？")),
    /* 20 */ StorySay(&kStorySupure, kKeep, 2, StoryLine(73, "0,4",
              "せっかく真面目に話してるんだからさ、\n"
              "\t\t\t\t頼むから茶化すのはやめてくれよ。")),
    /* 21 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(5, "0", "･････")),
    /* 22 */ StorySay(&kStorySupure, kKeep, 0, StoryLine(5, "0", "･････")),
    /* 23 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(30, "0", "悪い悪い、こういうの好きでさ。")),
    /* 24 */ StorySay(&kStorySupure, kKeep, 4, StoryLine(20, "0", "はぁぁ･･･まったく･･･")),
    /* 25 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(32, "0", "で、なんでこんなことしたんだよ？")),
    /* 26 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(102, "0,4,4,4",
              "ボク、またライと遊びたかったんだ。\n"
              "\t\t\t\t昔みたいに、\n"
              "\t\t\t\t毎日いっしょに走り回って･･･\n"
              "\t\t\t\tそれだけだよ。")),
    /* 27 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(147, "0,4,4,4",
              "やっぱりな。そんなことだと思ったよ。\n"
              "\t\t\t\tお前らの狙いは、ソラと下界を\n"
              "\t\t\t\tつないでた橋を取り戻すことだろ？\n"
              "\t\t\t\tそうすりゃ、また行き来できるもんな。")),
    /* 28 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(135, "0,4,4,4",
              "そうさ･･･あの橋が落ちてから、\n"
              "\t\t\t\tボクらはこっちに来られなくなった。\n"
              "\t\t\t\tライとも、ずっと会えなくなった。\n"
              "\t\t\t\tあの橋さえあれば、また･･･")),
    /* 29 */ StorySay(&kStoryRai, 1, kKeep, StoryLine(96, "0,4,4,4",
              "バカだなぁ、お前。\n"
              "\t\t\t\t橋なんかなくたって、\n"
              "\t\t\t\t電話くれりゃ、いつでも\n"
              "\t\t\t\t遊んでやるってのに･･･")),
    /* 30 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(111, "0,4,4,4",
              "でも、もう無理だよ。\n"
              "\t\t\t\tこんなことをしでかしたボクには、\n"
              "\t\t\t\t帰れる場所なんて\n"
              "\t\t\t\tもう、どこにもありはしない。")),
    /* 31 */ StorySay(&kStoryRai, 0, kKeep, StoryLine(32, "0", "おーい、ソラ～！聞いてるんだろ？")),
    /* 32 */ StorySay(&kStorySupure, kKeep, 0, StoryLine(62, "0,4,4",
              "ええっ！？\n"
              "\t\t\t\tソ、ソラが聞いてるって！？\n"
              "\t\t\t\tい、いつから！？")),
    /* 33 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(114, "0,4,4",
              "いいか、ソラはどこにだっているんだよ。\n"
              "\t\t\t\tオレたちの上にも、お前らの上にも、\n"
              "\t\t\t\tいつだって広がってるじゃないか。")),
    /* 34 */ StorySay(&kStorySupure, kKeep, 4, StoryLine(25, "0", "無駄な戦いだったんだな･･･")),
    /* 35 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(145, "0,4,4,4",
              "無駄なんかじゃなかったさ、スプレ。\n"
              "\t\t\t\tこうしてまたお前と会えたんだからな。\n"
              "\t\t\t\tそれにソラは、誰も罰したりしないよ。\n"
              "\t\t\t\tお前も、お前の一族もな。")),
    /* 36 */ StorySay(&kStorySupure, kKeep, 0, StoryLine(50, "0,4",
              "ど、どうして？\n"
              "\t\t\t\tあんなにひどいことをしたのに･･･")),
    /* 37 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(11, "0", "そりゃー･･･")),
    /* 38 */ StorySay(&kStorySupure, kKeep, kKeep, StoryLine(6, "0", "･･････")),
    /* 39 */ StorySay(&kStoryRai, 2, kKeep, StoryLine(93, "0,4,4",
              "ソラは、守ることしかしないからさ。\n"
              "\t\t\t\tオレたちのことも･･･\n"
              "\t\t\t\tずっとな。だから罰はないのさ。")),
    /* 40 */ StorySay(&kStorySupure, kKeep, 4, StoryLine(8, "0", "･･････っ")),
    /* 41 */ StorySay(&kStoryRai, kKeep, kKeep, StoryLine(7, "0", "また･･･")),
    /* 42 */ StorySay(&kStorySupure, 0, 0, StoryLine(7, "0", "うん･･･")),
    /* 43 */ StorySay(&kStoryBoth, 2, 1, StoryLine(33, "0,4",
              "また一緒に遊ぼう！\n"
              "\t\t\t\t約束だぞ！")),
};
// clang-format on

const StoryScript g_Story4Script = {
    .State = &g_Story4State,
    .Pages = g_Story4Pages,
    .PageCount = 43,
    .Narration = nullptr,
    .NarrationCount = 0,
    .Ending = true,
    .StartDialogueMode = 1,
    .StartRing = 0,
    .MusicSlot = 5,
    .Stage = 0,
    .RunScene = 31,
    .NextScene = 32,
    .DrawScreen = Story4DrawSprite,
    .DrawFixedPage = nullptr,
};

// The page count appears in three places that must agree: the array bound here, its declaration in
// the header and PageCount in the script. Too many entries for the bound do not compile, but too
// few do, and the rest are filled with zeros. Such an entry is not neutral: its null pointers keep
// the old speaker and line, but both faces become 0, and Narration becomes 0, which is a valid
// index and not kNoNarration (-1). With a null narration table, as here, there is no text behind
// that index, so the bound has to match the entries written.
void Story4Init(HWND hwnd) { StoryInitScene(hwnd, g_Story4Script); }
// Faces change one side at a time on most pages, so what is drawn is the sum of earlier entries.
// Page 12 sets the right face to 1 and keeps the left at 2 from page 7; page 13 sets the left to 3
// and keeps that 1; page 14 then sets the right to 2. No entry uses 5, or 3 on the right, so both
// faces stay visible from page 1 to the end. A changed line needs its byte count redone: page 43
// is 18 bytes of text, a break, 4 tabs and 10 more bytes, 33 in all.
void Story4Run(HWND hwnd) { StoryRunScene(hwnd, g_Story4Script); }
