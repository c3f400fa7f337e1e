#!/bin/bash
# The README's way in, as a newcomer takes it: the demo's build (only what ./project.sh demo
# builds), then `cmake --install` into a fresh prefix, which must install everything the
# README promises; then every example of both man pages and the README's modhost commands,
# run as written against that installation (its prefix in place of the configured one and
# of the README's P), from a folder that holds the example patches as patches/.
# demo_install.sh SOURCE_DIR WORK_DIR CONFIGURED_PREFIX [cmake options...]
set -euo pipefail
source_dir=$1
work=$2
configured_prefix=$3
shift 3
build=$work/build
prefix=$work/prefix
run=$work/run
rm -rf "$prefix" "$run"
mkdir -p "$work" "$run"

# The demo's build: the targets project.sh's demo builds, in a build folder of its own.
targets=$(sed -n 's/^DEMO_TARGETS=(\(.*\))$/\1/p' "$source_dir/project.sh")
[ -n "$targets" ] || { echo "project.sh names no DEMO_TARGETS"; exit 1; }
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build" -j "${JOBS:-4}" --target $targets >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; exit 1; }
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { echo "cmake --install failed after the demo's build:"; cat "$work/install.log"; exit 1; }

failed=0
for path in bin/modhost share/man/man1/modhost.1.gz share/man/man5/modhost-patch.5.gz \
    share/bash-completion/completions/modhost share/doc/modhost/README.md share/doc/modhost/LICENSE \
    share/doc/modhost/patches/demo.json; do
    [ -e "$prefix/$path" ] || { echo "not installed: $path"; failed=1; }
done
for module in mod_osc x_mix time_to_osc_pitch unit_delay; do
    [ -e "$prefix/lib/modhost/modules/$module.so" ] || { echo "not installed: the module $module.so"; failed=1; }
    [ -e "$prefix/lib/lv2/$module.lv2/manifest.ttl" ] || { echo "not installed: the bundle $module.lv2"; failed=1; }
    [ -e "$prefix/lib/pd/extra/modsynth/$module~.pd_linux" ] || { echo "not installed: the Pd external $module~"; failed=1; }
    [ -e "$prefix/lib/pd/extra/modsynth/$module~-help.pd" ] || { echo "not installed: the help patch of $module~"; failed=1; }
done

# The examples: a tab-indented line in a man page's EXAMPLES section starts one, "++" ends
# a line of it; the patch page's example is the patch between ``` lines. In the README, the
# lines of ```sh blocks that start with "modhost ".
man_examples() {  # man_examples PAGE.scd
    awk '/^# EXAMPLES/ { on = 1; next } /^# / { on = 0 }
         on && /^\t/ { block = 1 }
         on && block { line = $0; sub(/^\t/, "", line); more = sub(/\+\+$/, "", line);
                       gsub(/\\\*/, "*", line); print line; block = more }' "$1"
}
readme_examples() {
    awk '/^```sh/ { on = 1; next } /^```/ { on = 0 } on && /^modhost / { sub(/ *#.*/, ""); print }' "$1"
}
run_example() {  # run_example SOURCE COMMAND
    # The configured prefix, and the README's P, stand for the installation's.
    local command=${2//$configured_prefix/$prefix}
    command=${command// P\// $prefix/}
    if ! (cd "$run" && env -u MODHOST_MODULE_DIR PATH="$prefix/bin:$PATH" bash -o pipefail -c "$command") \
        >"$work/example.out" 2>&1; then
        echo "$1: the example fails: $2"
        tail -n 5 "$work/example.out"
        failed=1
    fi
}
ln -s "$prefix/share/doc/modhost/patches" "$run/patches"
count=0
while IFS= read -r command; do
    run_example "modhost(1)" "$command"
    count=$((count + 1))
done < <(man_examples "$build/man/modhost.1.scd")
awk '/^```/ { on = !on; next } on' "$build/man/modhost-patch.5.scd" >"$run/example.json"
run_example "modhost-patch(5)" "modhost render example.json -q -o example.wav"
while IFS= read -r command; do
    run_example "README.md" "$command"
    count=$((count + 1))
done < <(readme_examples "$source_dir/README.md")
[ "$count" -ge 8 ] || { echo "only $count examples found: the extraction lost some"; failed=1; }
exit $failed
