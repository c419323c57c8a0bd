// Reading the game's data files (pictures, sounds) whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Reads the regular file at `path` (UTF-8) into `out`. False when it is
// missing, unreadable, larger than `maxBytes`, or not a regular file: a FIFO,
// a device or a directory is refused at once, without waiting on it.
bool ReadDataFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

}  // namespace plat
