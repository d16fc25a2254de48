# Shared by ./run, ./test and ./bench: installs what is missing (as root) and builds into build/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev
          postgresql libqt6sql6-sqlite libqt6sql6-psql libpq-dev libsqlite3-dev
          libsodium-dev
          fonts-cns11643-kai fonts-cns11643-sung fonts-arphic-ukai fonts-arphic-uming
          fonts-liberation2 qt6-translations-l10n poppler-utils xvfb xauth clang
          libclang-rt-14-dev patroni etcd-server etcd-client libcurl4-openssl-dev curl
          lintian desktop-file-utils appstream dpkg-dev qt6-charts-dev libqt6opengl6-dev python3)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Run this command as root once to install them." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# make_system_dir: the machine-wide folder and its group, shared with the package's postinst.
source "$ROOT/scripts/system-dir.sh"

build() {
    local dir=${1:-build}
    shift || true
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j "${RPT_JOBS:-$(nproc)}"
}
