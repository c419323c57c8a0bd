// The music performance's log, as words a test can compare.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/dmusic.h"

namespace harness {

// One word per call: "play <file>" (primary), "effect <file>" (secondary) or
// "stop".
inline std::string DescribeMusicCall(const plat::dmusic::PlayRecord& r) {
  using Kind = plat::dmusic::PlayRecord::Kind;
  const auto slash = r.path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
  switch (r.kind) {
    case Kind::Primary: return "play " + file;
    case Kind::Secondary: return "effect " + file;
    case Kind::Stop: break;
  }
  return "stop";
}

// The calls made since `from` entries of the log.
inline std::vector<std::string> MusicSince(std::size_t from) {
  std::vector<std::string> out;
  const auto& log = plat::dmusic::PlayLog();
  for (std::size_t i = from; i < log.size(); ++i) out.push_back(DescribeMusicCall(log[i]));
  return out;
}

}  // namespace harness
