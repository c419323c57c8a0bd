// The conversation engine: a background, the dialogue frame, up to two faces
// and either a narration or a speaker label with a line, one page per press.
#include "scenes/story.h"

const StorySpeaker kStoryRai = {"ライ", 255, 150, 0};
const StorySpeaker kStorySora = {"ソラ", 50, 255, 50};
const StorySpeaker kStoryUnknown = {"？？？", 0, 50, 255};
const StorySpeaker kStorySupure = {"スプレ", 0, 50, 255};
const StorySpeaker kStoryBoth = {"ﾗｲ＆ｽﾌﾟﾚ", 0, 0, 0};

D3DCOLOR StoryColor(const StoryState& state) {
  return 0xFF000000u | (static_cast<D3DCOLOR>(state.Red & 255) << 16) |
         (static_cast<D3DCOLOR>(state.Green & 255) << 8) | static_cast<D3DCOLOR>(state.Blue & 255);
}

void StoryInitScene(HWND hwnd, const StoryScript& script) {
  g_Device->SetVertexShader(kSpriteFvf);

  LoadTexturePlain(hwnd, 0, "img/back/ss_back.png");
  LoadTextureKeyed(hwnd, 1, "img/back/s_frame.png");
  LoadTextureKeyed(hwnd, 2, "img/char/face_rai.png");
  LoadTextureKeyed(hwnd, 3, "img/char/face_sup.png");

  SetSpriteRenderStates();

  LoadSegment(0, "music/BGM/speak/part1_01.mid", true);
  LoadSegment(1, "music/BGM/speak/part1_02.mid", true);
  LoadSegment(2, "music/BGM/speak/part1_03.mid", true);
  LoadSegment(3, "music/BGM/speak/part2.mid", true);
  LoadSegment(4, "music/BGM/speak/part3_01.mid", true);
  LoadSegment(5, "music/BGM/speak/part3_02.mid", true);
  LoadSegment(6, "music/SE/colltel.wav", false);
  LoadSegment(7, "music/SE/pushtel.wav", false);

  g_BgmCounter = 0;

  StoryState& s = *script.State;
  s.DeviceIndex = 0;
  s.Page = 0;
  s.DialogueMode = script.StartDialogueMode;
  s.Red = s.Green = s.Blue = 0;
  s.NarrationIndex = 0;
  s.RingPending = script.StartRing;
  s.PushPending = 0;
  // A visit left by F1 would otherwise show its last label and line, in
  // black, on the next visit's first screen.
  s.Speaker = "";
  s.Line = "";
  s.LeftFace = kFaceHidden;
  s.RightFace = kFaceHidden;

  ResetSpriteQuads();
  ClearInputButtons();

  g_FrameNo = script.RunScene;
}

void StoryApplyPage(const StoryScript& script, int page) {
  StoryState& s = *script.State;
  const StoryPage& e = script.Pages[page - 1];
  if (e.Speaker != nullptr) {
    s.Speaker = e.Speaker->Label;
    s.Red = e.Speaker->Red;
    s.Green = e.Speaker->Green;
    s.Blue = e.Speaker->Blue;
  }
  if (e.Line != nullptr) s.Line = e.Line;
  if (e.LeftFace != kFaceKeep) s.LeftFace = e.LeftFace;
  if (e.RightFace != kFaceKeep) s.RightFace = e.RightFace;
  if (!script.Ending && e.Narration != kNoNarration) {
    s.DialogueMode = 0;
    s.NarrationIndex = static_cast<std::int8_t>(e.Narration);
    if (e.Effect == kRingEffect) s.RingPending = 1;
    if (e.Effect == kPushEffect) s.PushPending = 1;
  }
}

static void StoryEnd(const StoryScript& script) {
  StoryState& s = *script.State;
  s.Speaker = "";
  s.Line = "";
  StopAllMusic();
  g_Stage = script.Stage;
  s.Page = 0;
  g_FrameNo = script.NextScene;
}

void StoryRunScene(HWND, const StoryScript& script) {
  StoryState& s = *script.State;

  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

  if (g_BgmCounter == 0) PlayMusic(script.MusicSlot);
  g_BgmCounter += 1;

  script.DrawScreen(320, 240, 320, 240, 0);
  script.DrawScreen(320, 240, 320, 240, 1);

  if (!script.Ending && s.DialogueMode == 0) {
    // The index is only ever set from the script, but a bad one must not read past the table.
    if (s.NarrationIndex >= 0 && s.NarrationIndex < script.NarrationCount)
      PrintText(script.Narration[s.NarrationIndex], kNarrationX, kNarrationY, 0xFF000000);
  } else {
    const D3DCOLOR color = StoryColor(s);
    PrintText(s.Speaker, kSpeakerX, kSpeakerY, color);
    PrintText(s.Line, kLineX, kLineY, color);
  }

  if (s.LeftFace >= 0 && s.LeftFace <= 3) DrawFaceLeft(80, 80, 150, 170, s.LeftFace);
  // The right sheet's last cell is face 4; 3 shows nothing.
  if (s.RightFace == 0 || s.RightFace == 1 || s.RightFace == 2) DrawFaceRight(80, 80, 500, 170, 4 + s.RightFace);
  if (s.RightFace == 4) DrawFaceRight(80, 80, 500, 170, 7);

  if (!script.Ending) {
    if (s.RingPending == 1) {
      s.RingPending = 0;
      PlayEffect(6);
    }
    if (s.PushPending == 1) {
      s.PushPending = 0;
      PlayEffect(7);
    }
  }

  // F1 leaves the music playing; a page turn below that ends the
  // conversation stores its own scene last and wins.
  if (g_KeyState[VK_F1] & 0x80) g_FrameNo = 0;

  if (s.Page == 0 && script.DrawFixedPage != nullptr) script.DrawFixedPage();

  InputState& in = g_Input[s.DeviceIndex];
  if (in.Button1 != 0 || (in.Button2 & 0x80) != 0) {
    if (!script.Ending) s.DialogueMode = 1;
    s.Page += 1;
    in.Button1 = 0;  // Button2 stays: held, it turns a page every frame
    if (s.Page <= script.PageCount) {
      StoryApplyPage(script, s.Page);
    } else {
      StoryEnd(script);
    }
  }
}
