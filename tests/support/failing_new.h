// A global operator new that can fail on purpose, as on a machine out of
// memory: above a size, or at the n-th allocation from a point on. It also
// notes the largest allocation made. Include in exactly one file of a test
// executable: it replaces the program's operator new.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_new {

inline std::atomic<std::size_t> g_largest{0};
// Allocations larger than this fail.
inline std::atomic<std::size_t> g_failAbove{~std::size_t{0}};
// Counts down at each allocation; the one that finds it at 0 fails. -1: off.
inline std::atomic<long> g_failIn{-1};
inline std::atomic<bool> g_failed{false};

namespace detail {
template <class Load>
void Sweep(Load& load) {
  for (long n = 0; n < 100000; ++n) {
    bool loaded = false, threw = false;
    g_failed = false;
    g_failIn = n;
    try {
      loaded = load();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_failIn = -1;
    EXPECT_FALSE(threw) << "allocation " << n << " failing ended the load with std::bad_alloc";
    if (!g_failed) {
      EXPECT_TRUE(loaded) << "with every allocation granted";
      return;
    }
  }
  ADD_FAILURE() << "the load never ran out of allocations to fail";
}
}  // namespace detail

// Runs `load` with its n-th allocation failing, for n = 0, 1, ... until a run
// makes fewer allocations than that: no run may let the failure out, and the
// last must load (true). A run before it may load too, where the code does
// without what it could not have (a sort without its buffer). Nothing a
// failed run held may stay behind: a second round ends with the heap in use
// as it began (the first fills what libraries keep for good).
template <class Load>
void EachAllocationFailing(Load load) {
  detail::Sweep(load);
  const std::size_t inUse = mallinfo2().uordblks;
  detail::Sweep(load);
  EXPECT_EQ(mallinfo2().uordblks, inUse) << "bytes left behind by the failed runs";
}

}  // namespace failing_new

// (new takes from malloc and delete gives back to free: they do match.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  using namespace failing_new;
  for (std::size_t seen = g_largest; size > seen && !g_largest.compare_exchange_weak(seen, size);) {
  }
  if (size > g_failAbove) throw std::bad_alloc();
  if (g_failIn.load() >= 0 && g_failIn.fetch_sub(1) == 0) {
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The form that returns null fails with it, and takes from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
