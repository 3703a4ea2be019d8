#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (only what is missing), then
# configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

# fonts-droid-fallback: a CJK fallback font, so that text measures take the
# same paths on every machine. trayer: a notification area for the tests of
# the warden's tray balloon. tzdata: the time zones the tests switch to.
PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qtmultimedia5-dev
    libqwt-qt5-dev qt5-style-plugin-plastique qtkeychain-qt5-dev
    python3-dev zlib1g-dev fonts-lato fonts-droid-fallback
    xvfb xserver-xephyr x11-xserver-utils xauth x11-apps x11-utils imagemagick openbox xdotool trayer
    samba samba-common-bin smbclient libsmbclient-dev tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR=${BUILD_DIR:-build}
# The system Python is the one we embed; a pyenv shim earlier in PATH must not
# shadow its pkg-config data.
export PKG_CONFIG_PATH=/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
