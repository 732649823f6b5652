#!/usr/bin/env bash
# Builds what `cmake --install` installs in a fresh folder, installs it into a
# staging root and checks the installed tree and the Debian package the way a
# desktop, AppStream, udev and Debian's tools will read them.
#   scripts/check-install.sh [BUILD_DIR]     (default: build-install/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${1:-build-install}
stage="$build/stage"
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN2_WERROR=ON >/dev/null
# Only the installed targets: the tests and the lab are built by scripts/test.sh.
cmake --build "$build" -j "$(nproc)" --target vorlan2 vorlan2-cli vorlan2_desktop_files
DESTDIR="$PWD/$stage" cmake --install "$build" --prefix /usr >/dev/null

app_id=com.tesselworks.Vorlan2
udev_rules_dir=$(sed -n 's/^VORLAN2_UDEV_RULES_DIR:PATH=//p' "$build/CMakeCache.txt")
rules="$stage$udev_rules_dir/99-tessel-hid.rules"
expected=(
    usr/bin/vorlan2
    usr/bin/vorlan2-cli
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/vorlan2.svg
    usr/share/icons/hicolor/16x16/apps/vorlan2.png
    usr/share/icons/hicolor/48x48/apps/vorlan2.png
    usr/share/icons/hicolor/256x256/apps/vorlan2.png
    usr/share/man/man1/vorlan2.1.gz
    usr/share/man/man1/vorlan2-cli.1.gz
    usr/share/doc/vorlan2/copyright
    usr/share/doc/vorlan2/changelog.gz
    usr/share/lintian/overrides/vorlan2
    "${udev_rules_dir#/}/99-tessel-hid.rules"
)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for f in "${expected[@]}"; do
    [ -f "$stage/$f" ] || fail "not installed: /$f"
done
file -b "$stage/usr/share/icons/hicolor/48x48/apps/vorlan2.png" | grep -q '^PNG image data, 48 x 48' ||
    fail "48x48 icon is not a 48 x 48 PNG"

echo "== desktop-file-validate"
desktop-file-validate "$stage/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"

echo "== appstreamcli validate"
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"

echo "== udev rules"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rules" || fail "udevadm verify"
else
    echo "udevadm verify not available: checking the rules by hand"
fi
scripts/check-udev-rules.py "$rules" || fail "udev rules"

echo "== Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vorlan2_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in "${expected[@]}"; do
    grep -q " \./$f\$" <<<"$contents" || fail "not in the package: /$f"
done
info=$(dpkg-deb -f "$deb" Package Version Section Depends)
echo "$info"
grep -qx 'Package: vorlan2' <<<"$info" || fail "package name"
grep -qx 'Section: electronics' <<<"$info" || fail "package section"
for dep in libc6 libqt5widgets5 libqt5serialport5 libqt5svg5; do
    grep -q "^Depends:.*\b$dep\b" <<<"$info" || fail "package does not depend on $dep"
done
dpkg-deb -I "$deb" | grep -q ' postinst' || fail "package has no postinst"
# The command-line tool runs without a display: no GUI library may reach it.
if ldd "$stage/usr/bin/vorlan2-cli" | grep -Eq 'libQt5(Gui|Widgets)'; then
    fail "vorlan2-cli links Qt Gui or Widgets"
fi

echo "== lintian"
# Errors and warnings fail the check; informational tags are shown, not fatal.
lintian_args=(--fail-on error,warning --display-info)
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" || fail "lintian"

if [ "$failures" -ne 0 ]; then
    echo "install check: $failures failed" >&2
    exit 1
fi
echo "install check: passed"
