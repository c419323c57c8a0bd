// The SDL2 backend's audio device: stereo float frames pulled from the
// mixer callback on SDL's audio thread.
#include <SDL.h>

#include "platform/backend/backend.h"
#include "platform/backend/sdl.h"

namespace plat::backend {
namespace {

// Hands SDL's byte buffer to the callback as stereo float frames; OpenAudio stores that callback
// in the shared state before the device runs, and CloseAudio clears it after the device has
// stopped. A frame is 8 bytes, so a len of 8192 gives 1024 frames. The buffer is zeroed first, so
// a null callback, or one that writes only part of it, leaves silence.
void AudioTrampoline(void* user, Uint8* stream, int len) {
  auto& s = *static_cast<Sdl*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(2 * sizeof(float));
  for (int i = 0; i < frames * 2; ++i) out[i] = 0.0f;
  if (s.audioCb) s.audioCb(out, frames, s.audioUser);
}

}  // namespace

bool OpenAudio(int sampleRate, AudioCallback cb, void* user) {
  auto& s = S();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioTrampoline;
  want.userdata = &s;
  s.audioCb = cb;
  s.audioUser = user;
  // Allowing no changes makes SDL convert to the device's own format, so the trampoline can count
  // on float stereo.
  s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s.audio) {
    s.audioCb = nullptr;
    s.audioUser = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(s.audio, 0);
  return true;
}

void CloseAudio() {
  auto& s = S();
  if (s.audio) SDL_CloseAudioDevice(s.audio);
  s.audio = 0;
  s.audioCb = nullptr;
  s.audioUser = nullptr;
}

void LockAudio() {
  if (S().audio) SDL_LockAudioDevice(S().audio);
}
void UnlockAudio() {
  if (S().audio) SDL_UnlockAudioDevice(S().audio);
}

}  // namespace plat::backend
