# Shared by ./play and ./check: install what is missing, configure and build.
# Sourced, not run.

YURA_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libxtst-dev libpng-dev zlib1g-dev libfreetype-dev libfontconfig-dev fonts-rocknroll
  libfluidsynth-dev fluid-soundfont-gm
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  googletest libgtest-dev libbenchmark-dev
)

yura_missing_packages() {
  local missing=()
  for p in "${YURA_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

yura_install() {
  local missing
  missing=$(yura_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  echo "Installing: $missing"
  DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null || true
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

yura_build() {
  local type=${1:-Release}
  cmake -S . -B build -DCMAKE_BUILD_TYPE="$type" >/dev/null
  cmake --build build -j"$(nproc)"
}
