#!/usr/bin/env bash
# The project's jobs on a fresh Debian machine: `demo` renders the demo patch, `test` runs
# every test (a Release build, the 32-bit Linux and Windows builds, the sanitizer build, a
# minute of each fuzz target), `package` zips the Windows DLLs and makes the Debian package
# under dist/. Each installs what is missing (clang only compiles the interface header for a
# 32-bit target, to check the record sizes).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
          libsndfile1-dev libfftw3-dev gnuplot-nox clang scdoc)
# The tools the tests pipe renders into, the Debian package's checker and the completion's
# framework; the CommonMark parser (and Python) the documentation's check reads the pages with.
PACKAGES+=(sox flac lintian bash-completion cmark python3)
# The sources localedef makes the validate tests' decimal-comma locale from, where none is installed.
PACKAGES+=(locales)
# LV2 bundles: the headers, the validator (sord_validate behind lv2_validate) and the
# hosts the tests run the bundles in: lilv's tools, FFmpeg's lv2 filter, GStreamer's lv2 element,
# jalv on a JACK server of the dummy driver, Ardour's Lua interpreter and export.
PACKAGES+=(lv2-dev lilv-utils sordi ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
           gstreamer1.0-plugins-bad jalv jackd2 ardour)
# Pd externals: Pd's headers, and Pd itself, which runs them in the tests and the peer benchmark.
PACKAGES+=(puredata-dev puredata-core)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Installs those of the named packages that are missing.
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

install_missing() { install_packages "${PACKAGES[@]}"; }

# The Windows DLLs: the mingw-w64 compiler with the win32 thread model (the posix one would
# make the DLLs import libwinpthread) and its binutils, whose objdump checks the DLL tables.
WINDOWS_PACKAGES=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686)
# The 32-bit test targets besides: the multilib compiler, the i386 builds of the libraries
# the host library and the tests link (CLI11 and nlohmann-json are headers, shared by both),
# and wine to run the DLLs.
CROSS_PACKAGES=(g++-multilib libgtest-dev:i386 libsndfile1-dev:i386 libfftw3-dev:i386 wine wine32:i386)

install_windows_compiler() { install_packages "${WINDOWS_PACKAGES[@]}"; }

install_cross() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture"
        $sudo dpkg --add-architecture i386
        $sudo apt-get update -qq
    fi
    install_packages "${WINDOWS_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
}

# Runs a step and says how long it took, so that a CI log shows where the time goes.
timed() {  # timed LABEL COMMAND...
    local label=$1 start=$SECONDS
    shift
    "$@"
    echo "== $label: $((SECONDS - start)) s"
}

build_windows() {
    cmake --preset i686-windows >/dev/null
    cmake --build build-i686-windows -j "$JOBS"
}

# The whole suite again, built for 32-bit x86 Linux (benchmarks left out: they measure the
# native build).
build_i686_linux() {
    cmake --preset i686-linux -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
    cmake --build build-i686-linux -j "$JOBS"
}

# The version the build gives itself (CMakeLists.txt's project()): packages are named after it.
project_version() { sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt; }

# The Windows DLLs with a text on installing them and the licence (CRLF, as Windows editors
# expect), as one zip under dist/.
package_windows() {
    install_windows_compiler
    build_windows
    local version stage archive
    version=$(project_version)
    stage=build-i686-windows/package
    archive=dist/modsynth_modules-i686-windows-$version.zip
    rm -rf "$stage"
    mkdir -p "$stage" dist
    for dll in build-i686-windows/modules/*.dll; do
        i686-w64-mingw32-strip --strip-unneeded -o "$stage/$(basename "$dll")" "$dll"
    done
    { printf 'Version %s\n\n' "$version"; cat docs/windows_install.txt
      printf '\nLicence\n-------\n'; cat LICENSE; } | sed 's/\r*$/\r/' >"$stage/README.txt"
    sed 's/\r*$/\r/' LICENSE >"$stage/LICENSE.txt"
    rm -f "$archive"
    (cd "$stage" && cmake -E tar cf "../../$archive" --format=zip -- *.dll README.txt LICENSE.txt)
    echo "Packaged: $(pwd)/$archive"
}

# The Debian package of modhost, the module libraries, the LV2 bundles, the man pages and the
# completion, built for /usr and checked by lintian.
package_debian() {
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
    cmake --build build-package -j "$JOBS"
    mkdir -p dist
    (cd build-package && cpack -G DEB -B "$(pwd)/../dist" >/dev/null)
    rm -rf dist/_CPack_Packages
    local deb
    deb=dist/modhost_$(project_version)_amd64.deb
    local sudo_note=""
    [ "$(id -u)" -eq 0 ] && sudo_note="--allow-root"
    lintian $sudo_note "$deb"
    echo "Packaged: $(pwd)/$deb (install: sudo apt-get install ./$deb)"
}

package() {
    install_missing
    package_windows
    package_debian
}

# Fuzzing: every libFuzzer target under fuzz/ built with clang under ASan and UBSan, and each
# run for FUZZ_SECONDS (all at once) from its committed seed corpus; a finding fails the test.
# New inputs and any crash input land in build-fuzz/fuzz-runs/, the committed corpus is only read.
FUZZ_PACKAGES=(clang-22 libfuzzer-22-dev libclang-rt-22-dev)
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

build_fuzzers() {
    CC=clang-22 CXX=clang++-22 build build-fuzz -DMODHOST_FUZZ=ON
}

run_fuzzers() {
    local runs=build-fuzz/fuzz-runs
    rm -rf "$runs"
    mkdir -p "$runs"
    local pids=() targets=() failed=0
    for corpus in fuzz/corpus/*/; do
        local target
        target=$(basename "$corpus")
        mkdir -p "$runs/$target"
        build-fuzz/fuzz/fuzz_"$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$runs/$target-" "$runs/$target" "$corpus" >"$runs/$target.log" 2>&1 &
        pids+=($!)
        targets+=("$target")
    done
    for i in "${!pids[@]}"; do
        local target=${targets[$i]} result=ok
        wait "${pids[$i]}" || result=FAILED
        echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$runs/$target.log" | tail -1), $result"
        if [ "$result" = FAILED ]; then
            tail -n 40 "$runs/$target.log"
            failed=1
        fi
    done
    return $failed
}

build() {  # build FOLDER [cmake options...]
    local folder=$1
    shift
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$folder" -j "$JOBS"
}

# Runs the validator's scenarios on every module library with each process and event call in
# a nonblocking context: an allocation, a lock or a system call there fails the check it
# happens in, with the sanitizer's summary. Other failures are the validate test's business.
REALTIME_PACKAGES=(clang-22 libclang-rt-22-dev)

build_realtime() {
    CC=clang-22 CXX=clang++-22 cmake -S . -B build-realtime -DCMAKE_BUILD_TYPE=Release \
        -DMODHOST_REALTIME_CHECK=ON >/dev/null
    cmake --build build-realtime -j "$JOBS" --target modhost validate_probe_realtime validate_probe_guard_pages
}

realtime_check() {
    local table
    table=$(./build-realtime/modhost validate --seed 1 build-realtime/modules/*.so || true)
    if grep -q RealtimeSanitizer <<<"$table"; then
        echo "Real-time check: a module allocates, locks or calls the system in a process or event call:" >&2
        grep -B1 -A2 RealtimeSanitizer <<<"$table" >&2
        return 1
    fi
    # A probe that allocates in its process routine on purpose shows the sanitizer is watching.
    table=$(./build-realtime/modhost validate --seed 1 --check enum-choices \
        build-realtime/test_modules/validate/validate_probe_realtime.so || true)
    if ! grep -q RealtimeSanitizer <<<"$table"; then
        echo "Real-time check: the sanitizer missed the probe's allocation" >&2
        return 1
    fi
    # A stray access inside a process call is told as a guard-page hit, not as the handler's
    # own write in a nonblocking context.
    table=$(./build-realtime/modhost validate --seed 1 --check guard-pages \
        build-realtime/test_modules/validate/validate_probe_guard_pages.so || true)
    if grep -q RealtimeSanitizer <<<"$table" || ! grep -q "guard page hit" <<<"$table"; then
        echo "Real-time check: the guard-page report is lost under the sanitizer:" >&2
        echo "$table" >&2
        return 1
    fi
    echo "Real-time check: no allocation, lock or system call in any process or event call"
}

# The demo builds modhost, the module libraries and what `cmake --install` copies besides
# (the man pages, the LV2 bundles): the tests and benchmarks wait for `test`.
DEMO_TARGETS=(installable)

demo() {
    install_missing
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$JOBS" --target "${DEMO_TARGETS[@]}"
    if [ -f patches/demo.json ] && ./build/modhost render --help >/dev/null 2>&1; then
        mkdir -p out
        ./build/modhost render patches/demo.json -o out/demo.wav --plot out/demo.png
        echo "Demo rendered: $(pwd)/out/demo.wav and $(pwd)/out/demo.png"
    else
        for library in build/modules/*.so; do
            ./build/modhost info "$library"
            echo
        done
    fi
}

# The native build, which also compares the other targets' output with its own (running the
# DLLs under wine) and checks the DLLs' tables.
build_native() {
    build build -DMODHOST_WINDOWS_BUILD="$(pwd)/build-i686-windows" \
        -DMODHOST_I686_LINUX_BUILD="$(pwd)/build-i686-linux"
}

# The sanitizer build: no benchmarks, which nothing runs there.
build_sanitize() {
    build build-sanitize -DMODHOST_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
}

# Runs the named steps at once, each into a log of its own under build-logs/, says how long
# each took and shows the end of the log of any that failed. The builds are independent of
# each other, and together they keep every core busy through each one's slow units and links.
# The first step is the longest: the others run at a lower priority, so that it keeps the
# cores it can use and they fill the rest.
run_at_once() {  # run_at_once LONGEST_STEP STEP...
    mkdir -p build-logs
    local pids=() steps=() failed=0 first=$1
    for step in "$@"; do
        (
            [ "$step" = "$first" ] || renice -n 10 -p "$BASHPID" >/dev/null
            start=$SECONDS
            if "$step" >"build-logs/$step.log" 2>&1; then status=0; else status=$?; fi
            echo "== $step: $((SECONDS - start)) s"
            exit $status
        ) &
        pids+=($!)
        steps+=("$step")
    done
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            echo "${steps[$i]} failed; the end of build-logs/${steps[$i]}.log:" >&2
            tail -n 60 "build-logs/${steps[$i]}.log" >&2
            failed=1
        fi
    done
    return $failed
}

run_tests() {
    # Everything is installed before the first build: the native configure looks for clang-22
    # too (the LV2 bridge's real-time test), and no install runs while a build does.
    timed "installs" install_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${REALTIME_PACKAGES[@]}"
    timed "cross installs" install_cross
    timed "all builds" run_at_once build_sanitize build_native build_i686_linux build_windows \
        build_fuzzers build_realtime
    timed "native tests" ctest --test-dir build --output-on-failure -j "$JOBS"
    timed "i686-linux tests" ctest --test-dir build-i686-linux --output-on-failure -j "$JOBS"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timed "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j "$JOBS"
    timed "fuzzing" run_fuzzers
    timed "real-time check" realtime_check
}

case "${1:-}" in
    demo) demo ;;
    test) run_tests ;;
    package) package ;;
    *)
        echo "usage: $0 demo|test|package" >&2
        exit 2
        ;;
esac
