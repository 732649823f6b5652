#!/usr/bin/env bash
# Builds the product the way its package is built (no tests, no device lab)
# in a fresh folder, installs it into a staging root and checks the installed
# tree and the Debian package the way a desktop, AppStream, udev and Debian's
# tools will read them.
#   scripts/check-install.sh [BUILD_DIR]     (default: build-install/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${1:-build-install}
stage="$build/stage"
rm -rf "$build"
mkdir -p "$build"

# The product needs no umockdev: configure it as on a machine without one. A
# pkg-config that knows every module but umockdev stands in for such a machine;
# the configure fails if anything of the product still asks for it.
no_umockdev="$PWD/$build/pkg-config-without-umockdev"
cat >"$no_umockdev" <<'WRAPPER'
#!/bin/sh
for arg in "$@"; do
    case "$arg" in
    *umockdev*) exit 1 ;;
    esac
done
exec pkg-config "$@"
WRAPPER
chmod +x "$no_umockdev"
# The stand-in must really hide it: a configure with the tests has to fail.
if cmake -S . -B "$build/with-tests" -G Ninja -DBUILD_TESTING=ON \
    -DPKG_CONFIG_EXECUTABLE="$no_umockdev" >"$build/with-tests.log" 2>&1; then
    echo "FAIL: the stand-in pkg-config still finds umockdev" >&2
    exit 1
fi
grep -q 'umockdev-1.0' "$build/with-tests.log" || {
    cat "$build/with-tests.log"
    echo "FAIL: the configure with the tests failed, but not for want of umockdev" >&2
    exit 1
}
rm -rf "$build/with-tests"
echo "without umockdev: a configure with the tests fails, as it must; the product's goes on"
echo "== configure without tests, without umockdev"
# RelWithDebInfo: -O2 -g, as Debian builds its packages (cpack strips them).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN2_WERROR=ON -DBUILD_TESTING=OFF \
    -DPKG_CONFIG_EXECUTABLE="$no_umockdev" >"$build/configure.log" ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
DESTDIR="$PWD/$stage" cmake --install "$build" --prefix /usr >/dev/null

app_id=com.tesselworks.Vorlan2
udev_rules_dir=$(sed -n 's/^VORLAN2_UDEV_RULES_DIR:PATH=//p' "$build/CMakeCache.txt")
rules="$stage$udev_rules_dir/70-tessel-hid.rules"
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
    "${udev_rules_dir#/}/70-tessel-hid.rules"
)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for f in "${expected[@]}"; do
    [ -f "$stage/$f" ] || fail "not installed: /$f"
done
# Outputs are read whole before grep looks at them: `cmd | grep -q` under
# pipefail fails when grep stops reading at its match and cmd gets SIGPIPE.
icon_type=$(file -b "$stage/usr/share/icons/hicolor/48x48/apps/vorlan2.png")
grep -q '^PNG image data, 48 x 48' <<<"$icon_type" || fail "48x48 icon is not a 48 x 48 PNG"

# Nothing of the lab reaches the product.
targets=$(cmake --build "$build" --target help)
grep -Eq '^(vorlan2-sim|vorlan2-dfupack|vorlan2_lab|vorlan2_samples|tst_)' <<<"$targets" &&
    fail "a lab, sample or test target is part of the build without tests"
for program in vorlan2 vorlan2-cli; do
    libraries=$(ldd "$stage/usr/bin/$program")
    grep -q umockdev <<<"$libraries" && fail "$program links umockdev"
done

echo "== install below a user's prefix"
# What `cmake --install build --prefix ~/.local` does: every file, the udev
# rule included, lands below the prefix, so a normal user may run it.
user_prefix="$PWD/$build/user-prefix"
cmake --install "$build" --prefix "$user_prefix" >/dev/null
while IFS= read -r installed; do
    [[ "$installed" == "$user_prefix"/* ]] || fail "installed outside the prefix: $installed"
done <"$build/install_manifest.txt"
[ -f "$user_prefix/lib/udev/rules.d/70-tessel-hid.rules" ] ||
    fail "the udev rule is not below the prefix"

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
control=$(dpkg-deb -I "$deb")
grep -q ' postinst' <<<"$control" || fail "package has no postinst"
# The command-line tool runs without a display: no GUI library may reach it.
cli_libraries=$(ldd "$stage/usr/bin/vorlan2-cli")
if grep -Eq 'libQt[56](Gui|Widgets)' <<<"$cli_libraries"; then
    fail "vorlan2-cli links Qt Gui or Widgets"
fi

echo "== lintian"
# Errors and warnings fail the check; informational tags are shown, not fatal.
lintian_args=(--fail-on "error,warning" --display-info)
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" || fail "lintian"

if [ "$failures" -ne 0 ]; then
    echo "install check: $failures failed" >&2
    exit 1
fi
echo "install check: passed"
