// Music (General MIDI files) and sound effects (16-bit PCM WAV).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ag {

bool WriteMusic(const std::string& out);
bool WriteSounds(const std::string& out);

}  // namespace ag
