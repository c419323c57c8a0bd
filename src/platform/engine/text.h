// Plain text rendering outside the device, for the platform's own windows
// (the message box): UTF-8 in the game's pop face, as coverage values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::text {

// Lays out `utf8` at `pixelHeight`, breaking lines at '\n' and wherever a
// line would pass `maxWidth`. `coverage` gets width * height values 0..255.
// False when no face can be found.
bool RenderCoverage(const std::string& utf8, int pixelHeight, int maxWidth, std::vector<std::uint8_t>& coverage,
                    int& width, int& height);

}  // namespace plat::text
