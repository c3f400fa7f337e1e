#!/usr/bin/env bash
# How long `modhost validate --level 3` takes each module library on a loaded 2-core machine:
# the command and two busy loops share processors 0 and 1, and every check must still pass
# (but the converter's known finite-output and boundaries failures, its defined behaviour).
# Usage: bench/validate_strict_loaded.sh [BUILD_DIR] [LIBRARY...]   (needs taskset)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
libraries=("$@")
[ ${#libraries[@]} -eq 0 ] && libraries=("$build"/modules/*.so "$build"/test_modules/validate/validate_probe.so)

busy=()
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_busy EXIT
for cpu in 0 1; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    busy+=($!)
done

for library in "${libraries[@]}"; do
    start=$(date +%s.%N)
    status=0
    out=$(taskset -c 0,1 "$build/modhost" validate --seed 1 --level 3 "$library") || status=$?
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    echo "$(basename "$library"): ${seconds} s, exit $status"
    grep FAIL <<<"$out" || true
done
