#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    clang libclang-rt-14-dev
    # The checks name the version, so every machine formats and lints alike.
    clang-format-14 clang-tidy-14 shellcheck
    qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libqt5serialport5-dev libqt5svg5-dev
    # Qt 6: the same tree builds with -DQT_MAJOR_VERSION=6 (the "qt6" preset).
    qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
    qt6-l10n-tools qt6-translations-l10n
    libhidapi-dev libusb-1.0-0-dev libudev-dev
    umockdev libumockdev-dev
    # lsusb and usbhid-dump: the lab as generic USB tools see it (a test).
    usbutils
    fonts-material-design-icons-iconfont fonts-dejavu-core
    dbus xvfb xauth libxcb1-dev
    librsvg2-bin python3
    desktop-file-utils appstream lintian dpkg-dev file
)

missing=()
for p in "${PACKAGES[@]}"; do
    # The status is read whole: `grep -q` under pipefail could end the query
    # early and count an installed package as missing.
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
