# Sourced by the scripts: installs the Debian packages the project needs, once.
# Test-only packages, installed by scripts/test: chromium runs the HTML documentation check.
LODESTAFF_TEST_PKGS=(chromium)
lodestaff_install_deps() {
  local pkgs=(g++ cmake ninja-build qt6-base-dev libqscintilla2-qt6-dev libsqlite3-dev sqlite3 python3
              zlib1g-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libjs-jquery sqlite3-tools "$@")
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

lodestaff_configure() {
  local build="$1"; shift
  cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
}
