#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs them side by side for a
# while, seeded from the generated data; exits non-zero on any finding.
# Usage: tools/fuzz.sh [seconds per target (default 5)] [data dir (default build/data)]
#   FUZZ_BUILD=dir   build directory (default build-fuzz)
#   FUZZ_TARGETS="texture_fuzz ..."   a subset
#   FUZZ_RUNS=n      also stop a target after n inputs (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-5}
data=$(realpath -m "${2:-build/data}")
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
runs=${FUZZ_RUNS:-1000000}
targets=${FUZZ_TARGETS:-texture_fuzz midi_fuzz wav_fuzz movie_fuzz text_fuzz}

cxx=$(command -v clang++-14 || command -v clang++ || true)
cc=$(command -v clang-14 || command -v clang || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: skipped, clang is not installed (apt-get install clang libclang-rt-14-dev)"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: skipped, clang has no libFuzzer runtime (apt-get install libclang-rt-14-dev)"
  exit 0
fi
rm -rf "$probe"
if [ ! -d "$data/img" ]; then
  echo "fuzz: no generated data in $data (build the game first)" >&2
  exit 1
fi

mkdir -p "$build"
if ! { cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" &&
       cmake --build "$build" -j"$(nproc)"; } >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log" >&2
  echo "fuzz: the targets did not build" >&2
  exit 1
fi

# Seeds: the game's own files (the movie's head only: the fuzzer works on
# short inputs), and its Shift-JIS texts behind a four-byte drawing header.
seed() {
  local target=$1 dir=$build/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  case $target in
    texture_fuzz) for f in $(find "$data/img" -name '*.png'); do cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12).png"; done ;;
    midi_fuzz) for f in $(find "$data" -name '*.mid'); do cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12).mid"; done ;;
    wav_fuzz) for f in $(find "$data" -name '*.wav'); do cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12).wav"; done ;;
    movie_fuzz) for n in 4096 16384 65536; do head -c $n "$data/open.mpg" >"$dir/open-$n.mpg"; done ;;
    text_fuzz)
      cat src/scenes/*.cpp src/play/*.cpp | iconv -f UTF-8 -t CP932 -c | split -b 200 - "$dir/text-"
      for f in "$dir"/text-*; do { printf '\x20\x20\x00\xff'; cat "$f"; } >"$f.in" && rm "$f"; done ;;
  esac
}

maxlen() {
  case $1 in
    movie_fuzz) echo 65536 ;;
    text_fuzz) echo 4096 ;;
    *) echo 0 ;;
  esac
}

run() {
  local t=$1 corpus=$build/corpus/$1 log=$build/logs/$1.log
  mkdir -p "$corpus"
  local args=(-max_total_time="$seconds" -runs="$runs" -print_final_stats=1 -timeout=20 -rss_limit_mb=3072
              -artifact_prefix="$build/findings/$t-" -close_fd_mask=3)
  [ "$(maxlen "$t")" != 0 ] && args+=(-max_len="$(maxlen "$t")")
  # Files the targets write for their loaders stay in the build, also after a crash.
  (cd "$build" && TMPDIR=$build/tmp ASAN_OPTIONS=detect_leaks=1 \
     LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0 \
     "./$t" "${args[@]}" "$corpus" "$build/seeds/$t") >"$log" 2>&1
}

# The targets run side by side, each on one core.
mkdir -p "$build/findings" "$build/logs" "$build/tmp"
declare -A pids
for t in $targets; do
  seed "$t"
  run "$t" &
  pids[$t]=$!
done
status=0
for t in $targets; do
  log=$build/logs/$t.log
  if wait "${pids[$t]}"; then
    echo "fuzz: $t clean ($(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}') inputs in ${seconds} s)"
  else
    echo "fuzz: $t FOUND A FAULT, see $log and $build/findings/" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
