/*
 * Answers once per process whether to use AVX2: a YURA_NO_AVX2 value other than empty or "0"
 * forbids it, otherwise the processor decides.
 */
#include "platform/engine/cpu.h"

#include <cstdlib>
#include <cstring>

namespace plat::cpu {

bool UseAvx2() {
  static const bool use = [] {
    const char* off = std::getenv("YURA_NO_AVX2");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<bool>(__builtin_cpu_supports("avx2"));
#else
    return false;
#endif
  }();
  return use;
}

}  // namespace plat::cpu
