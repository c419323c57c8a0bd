// What the processor offers to the vector paths of the scaler and the
// rasteriser, asked once per process.
#pragma once

namespace plat::cpu {

// Whether the AVX2 paths may run: the processor has AVX2 and YURA_NO_AVX2 is
// not set (to anything but "" or "0"), which lets the tests run the paths
// for processors without it on any machine.
bool UseAvx2();

}  // namespace plat::cpu
