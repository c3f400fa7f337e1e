#!/usr/bin/env bash
# Peak memory of `modhost render` for one oscillator pin over 1 and over 60 minutes, written
# to a WAV file: a streaming render's peak stays where it is as the render grows. (No plot:
# the peak GNU time reports would then be gnuplot's.)
# Usage: bench/render_memory.sh [BUILD_DIR]   (needs GNU time, /usr/bin/time)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MODHOST_MODULE_DIR="$build/modules"

peak_kb() {  # peak_kb MINUTES
    cat >"$work/patch.json" <<PATCH
{"sample_rate": 48000, "block_size": 64, "duration": "$(($1 * 60))s",
 "modules": [{"name": "osc", "module": "mod_osc", "values": {"Waveform": "Sine", "Active": "ON"}}],
 "record": ["osc.Mod.Out"]}
PATCH
    /usr/bin/time -f %M "$build/modhost" render "$work/patch.json" -q -o "$work/out.wav" 2>&1 >/dev/null | tail -1
    rm -f "$work/out.wav"
}

one=$(peak_kb 1)
sixty=$(peak_kb 60)
echo "peak RSS, one pin at 48 kHz to WAV: 1 min ${one} kB, 60 min ${sixty} kB," \
     "ratio $(awk -v a="$sixty" -v b="$one" 'BEGIN { printf "%.3f", a / b }')"
