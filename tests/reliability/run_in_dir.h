// The harness's RunGame, run in a directory of the test's choosing (a copy
// of the data that a test may damage) instead of the generated data itself.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

namespace reliability {

inline harness::RunResult RunGameIn(const std::string& dir, const harness::RunOptions& options,
                                    const harness::FrameHook& hook, std::uint32_t maxMillis) {
  harness::RunOptions inDir = options;
  inDir.dataDir = dir;
  return harness::RunGame(inDir, hook, maxMillis);
}

// A private copy of the generated data, removed with the object; `name`
// becomes part of its directory's name.
class DataCopy {
 public:
  explicit DataCopy(const std::string& name = "data") {
    std::string pattern = scratch::Path(name + "-XXXXXX");
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::filesystem::copy(harness::DataDir(), dir_, std::filesystem::copy_options::recursive);
  }
  ~DataCopy() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  DataCopy(const DataCopy&) = delete;
  DataCopy& operator=(const DataCopy&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string PathOf(const std::string& file) const { return dir_ + "/" + file; }
  // Puts a file back as the build generated it.
  void Restore(const std::string& file) const {
    std::filesystem::copy_file(harness::DataDir() + "/" + file, PathOf(file),
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::string dir_;
};

}  // namespace reliability
