#!/usr/bin/env bash
# The 64-voice workload of bench/peers.md rendered by modhost and, where installed, by Pd
# and Csound, interleaved run by run; prints the median wall time of each as nanoseconds
# per voice-sample and as a ratio to modhost.
# Usage: bench/peers.sh [BUILD_DIR] [RUNS]   (defaults: build, 7)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
voices=${PEERS_VOICES:-64} seconds=${PEERS_SECONDS:-60} rate=48000 block=64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MODHOST_MODULE_DIR="$build/modules"

# Voice k runs at 4 + k/32 V on one volt per octave: 13.75 * 2^(4 + k/32) Hz, 220 to 870 Hz.
volts() { awk -v k="$1" 'BEGIN { printf "%.5f", 4 + k / 32 }'; }
hertz() { awk -v k="$1" 'BEGIN { printf "%.6f", 13.75 * 2 ^ (4 + k / 32) }'; }

# modhost: the voices alone, one recorded and nothing written (--null); and the voices
# summed through a tree of cross mixers into one channel written to a file.
join() { local IFS=,; echo "$*"; }
modhost_patch() {  # modhost_patch WAVE SUMMED
    local wave=$1 summed=$2 k node from modules=() connections=() record='"v0.Mod.Out"'
    for ((k = 0; k < voices; ++k)); do
        modules+=("{\"name\": \"v$k\", \"module\": \"mod_osc\", \"values\": {\"Waveform\": \"$wave\", \"Active\": \"ON\", \"Pitch\": \"$(volts $k)V\"}}")
    done
    if [ "$summed" = yes ]; then
        # Mixer n (1 .. 63) takes nodes 2n and 2n + 1 of a heap whose leaves 64 .. 127 are the voices.
        for ((k = 1; k < voices; ++k)); do modules+=("{\"name\": \"m$k\", \"module\": \"x_mix\"}"); done
        for ((node = 2; node < 2 * voices; ++node)); do
            if ((node >= voices)); then from="v$((node - voices)).Mod.Out"; else from="m$node.Out"; fi
            connections+=("{\"from\": \"$from\", \"to\": \"m$((node / 2)).Signal_$( ((node % 2)) && echo B || echo A)\"}")
        done
        record='"m1.Out"'
    fi
    echo "{\"sample_rate\": $rate, \"block_size\": $block, \"duration\": \"${seconds}s\"," \
         "\"modules\": [$(join "${modules[@]}")], \"connections\": [$(join "${connections[@]}")]," \
         "\"record\": [$record]}" >"$work/modhost_${wave}_$summed.json"
}

pd_patch() {  # pd_patch OBJECT (osc~ or phasor~)
    local object=$1 k
    {
        echo "#N canvas 0 0 400 400 10;"
        echo "#X obj 10 10 loadbang;"
        echo "#X msg 10 30 \\; pd dsp 1;"
        echo "#X obj 10 50 delay $((seconds * 1000));"
        echo "#X msg 10 70 \\; pd quit;"
        echo "#X obj 10 90 writesf~ 1;"
        echo "#X msg 10 110 open -bytes 4 $work/pd.wav \, start;"
        for ((k = 0; k < voices; ++k)); do echo "#X obj 10 $((130 + k)) $object $(hertz $k);"; done
        echo "#X connect 0 0 1 0;"
        echo "#X connect 0 0 2 0;"
        echo "#X connect 0 0 5 0;"
        echo "#X connect 2 0 3 0;"
        echo "#X connect 5 0 4 0;"
        # Signal inlets sum what reaches them.
        for ((k = 0; k < voices; ++k)); do echo "#X connect $((6 + k)) 0 4 0;"; done
    } >"$work/pd_$object.pd"
}

csound_files() {  # csound_files NAME OPCODE_LINE
    local name=$1 line=$2 k
    cat >"$work/cs_$name.orc" <<ORC
sr = $rate
ksmps = $block
nchnls = 1
0dbfs = 1
instr 1
$line
out aout
endin
ORC
    {
        echo "f 1 0 16384 10 1"
        for ((k = 0; k < voices; ++k)); do echo "i 1 0 $seconds $(hertz $k)"; done
    } >"$work/cs_$name.sco"
}

# Each entry: a label and the command that renders it.
labels=() commands=()
add() { labels+=("$1"); commands+=("$2"); }
for wave in Sine Saw; do
    modhost_patch "$wave" no
    modhost_patch "$wave" yes
    add "modhost $wave --null" "'$build/modhost' render '$work/modhost_${wave}_no.json' --null -q"
    add "modhost $wave, x_mix sum to a file" \
        "'$build/modhost' render '$work/modhost_${wave}_yes.json' -q -o '$work/modhost.wav'"
done
if command -v pd >/dev/null; then
    pd_patch osc~
    pd_patch phasor~
    add "Pd osc~ (Sine)" "pd -nogui -batch -noprefs -nrt -r $rate '$work/pd_osc~.pd'"
    add "Pd phasor~ (Saw)" "pd -nogui -batch -noprefs -nrt -r $rate '$work/pd_phasor~.pd'"
fi
if command -v csound >/dev/null; then
    csound_files oscili 'aout oscili 0.01, p4, 1'
    csound_files lfo_sine 'aout lfo 0.01, p4, 0'
    csound_files lfo_saw 'aout lfo 0.01, p4, 4'
    for name in oscili lfo_sine lfo_saw; do
        add "Csound ${name/_/ }" "csound -d -m0 --nodisplays -W -f -o '$work/cs.wav' '$work/cs_$name.orc' '$work/cs_$name.sco'"
    done
fi

# Interleaved: every command once per round, so that the machine's load falls on all alike.
declare -A times
for ((run = 0; run < runs; ++run)); do
    for i in "${!labels[@]}"; do
        start=$(date +%s%N)
        eval "${commands[$i]}" >/dev/null 2>&1 || { echo "failed: ${labels[$i]}" >&2; exit 1; }
        times[$i]+="$(($(date +%s%N) - start)) "
    done
done

samples=$((voices * seconds * rate))
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "$voices voices x $seconds s x $rate Hz, block $block, median of $runs interleaved runs, $(nproc) cores"
printf '%-40s %12s %18s %18s\n' workload ns/voice-sample "x modhost Sine" "x modhost Saw"
declare -A per
for i in "${!labels[@]}"; do per[$i]=$(echo "${times[$i]}" | median | awk -v n="$samples" '{ printf "%.3f", $1 / n }'); done
for i in "${!labels[@]}"; do
    printf '%-40s %12s %18s %18s\n' "${labels[$i]}" "${per[$i]}" \
        "$(awk -v a="${per[$i]}" -v b="${per[0]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${per[$i]}" -v b="${per[2]}" 'BEGIN { printf "%.2f", a / b }')"
done
