#!/bin/sh
# Packs the build as the Debian package, then checks that it holds what a user installs it
# for and that lintian finds no error in it. Exit 77: the tools are missing (skipped).
# debian_package.sh CPACK BUILD_DIR
set -eu
cpack=$1
build=$2
command -v dpkg-deb >/dev/null && command -v lintian >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"

failed=0
for path in /usr/bin/modhost \
    /usr/share/man/man1/modhost.1.gz /usr/share/man/man5/modhost-patch.5.gz \
    /usr/share/bash-completion/completions/modhost \
    /usr/share/doc/modhost/copyright /usr/share/doc/modhost/changelog.gz \
    /usr/share/doc/modhost/patches/demo.json; do
    grep -qx "$path" "$work/contents" || { echo "missing from the package: $path"; failed=1; }
done
for module in mod_osc x_mix time_to_osc_pitch unit_delay; do
    grep -q "/lib/.*modhost/modules/$module\.so$" "$work/contents" ||
        { echo "missing from the package: the module library $module.so"; failed=1; }
    for file in manifest.ttl "$module.ttl" bridge.so module.so; do
        grep -qx "/usr/lib/lv2/$module.lv2/$file" "$work/contents" ||
            { echo "missing from the package: /usr/lib/lv2/$module.lv2/$file"; failed=1; }
    done
    for file in "$module~.pd_linux" "$module~-help.pd" "modules/$module.so"; do
        grep -qx "/usr/lib/pd/extra/modsynth/$file" "$work/contents" ||
            { echo "missing from the package: /usr/lib/pd/extra/modsynth/$file"; failed=1; }
    done
done
grep -qx /usr/lib/pd/extra/modsynth/modsynth-meta.pd "$work/contents" ||
    { echo "missing from the package: /usr/lib/pd/extra/modsynth/modsynth-meta.pd"; failed=1; }
# Nothing under /usr/local, and nothing of the build tree.
if grep -q '^/usr/local\|_CPack_Packages\|/build' "$work/contents"; then
    echo "paths that do not belong in a package:"
    grep '^/usr/local\|_CPack_Packages\|/build' "$work/contents"
    failed=1
fi

# Its errors fail the test, warnings do not; --allow-root keeps a root run from warning.
status=0
lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || status=$?
if [ "$status" -gt 1 ]; then
    echo "lintian could not check the package:"
    cat "$work/lintian.log"
    failed=1
elif grep -q '^E:' "$work/lintian.log"; then
    echo "lintian errors:"
    grep '^E:' "$work/lintian.log"
    failed=1
fi
exit $failed
