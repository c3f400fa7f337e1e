#!/usr/bin/env bash
# The 64-voice workload of bench/peers.md rendered by modhost and, where installed, by Pd
# and Csound, interleaved run by run; prints the median wall time of each as nanoseconds
# per voice-sample and as a ratio to modhost.
# Usage: bench/peers.sh [BUILD_DIR] [RUNS]   (defaults: build, 7)
#        bench/peers.sh --pd [BUILD_DIR] [RUNS]: the modules as Pd externals against Pd's own
#        objects, all in Pd, each run pinned to one core (PEERS_CORE, default 2); CPU times.
set -euo pipefail
pd_only=no
if [ "${1:-}" = --pd ]; then
    pd_only=yes
    shift
fi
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

# The modulated workload: voice k's Oct Pitch driven by its own sine LFO at 0.5 Hz in the
# Hz volt mode (0.5 V is 0.5 Hz), swinging +-5 V: every sample of the voice's increment
# comes from the octave rule.
modhost_modulated_patch() {
    local k modules=() connections=()
    for ((k = 0; k < voices; ++k)); do
        modules+=("{\"name\": \"l$k\", \"module\": \"mod_osc\", \"values\": {\"Waveform\": \"Sine\", \"Active\": \"ON\", \"Pitch Volt Mode\": \"Hz\", \"Pitch\": \"0.5V\"}}")
        modules+=("{\"name\": \"v$k\", \"module\": \"mod_osc\", \"values\": {\"Waveform\": \"Sine\", \"Active\": \"ON\"}}")
        connections+=("{\"from\": \"l$k.Mod.Out\", \"to\": \"v$k.Pitch\"}")
    done
    echo "{\"sample_rate\": $rate, \"block_size\": $block, \"duration\": \"${seconds}s\"," \
         "\"modules\": [$(join "${modules[@]}")], \"connections\": [$(join "${connections[@]}")]," \
         "\"record\": [\"v0.Mod.Out\"]}" >"$work/modhost_modulated.json"
}

# What every Pd patch here shares: objects 0 to 5 start the DSP, quit after the render's
# length and write whatever reaches the writesf~ inlet (object 4) to a file.
pd_frame() {
    echo "#N canvas 0 0 400 400 10;"
    echo "#X obj 10 10 loadbang;"
    echo "#X msg 10 30 \\; pd dsp 1;"
    echo "#X obj 10 50 delay $((seconds * 1000));"
    echo "#X msg 10 70 \\; pd quit;"
    echo "#X obj 10 90 writesf~ 1;"
    echo "#X msg 10 110 open -bytes 4 $work/pd.wav \, start;"
}
pd_frame_connections() {
    echo "#X connect 0 0 1 0;"
    echo "#X connect 0 0 2 0;"
    echo "#X connect 0 0 5 0;"
    echo "#X connect 2 0 3 0;"
    echo "#X connect 5 0 4 0;"
}

# pd_patch NAME OBJECT [ARGUMENTS]: 64 OBJECTs, voice k given the words `ARGUMENTS k` prints
# (by default its frequency), into $work/pd_NAME.pd.
pd_patch() {
    local name=$1 object=$2 arguments=${3:-hertz} k
    {
        pd_frame
        for ((k = 0; k < voices; ++k)); do echo "#X obj 10 $((130 + k)) $object $($arguments $k);"; done
        pd_frame_connections
        # Signal inlets sum what reaches them.
        for ((k = 0; k < voices; ++k)); do echo "#X connect $((6 + k)) 0 4 0;"; done
    } >"$work/pd_$name.pd"
}
# The oscillator as a Pd external takes the voice's pitch in volts.
pitch_argument() { echo "Pitch=$(volts "$1")V"; }

# pd_chain_patch NAME OBJECT...: per voice the OBJECTs one into the next, the last into the
# writesf~ inlet, into $work/pd_NAME.pd.
pd_chain_patch() {
    local name=$1 k i base object
    shift
    local length=$#
    {
        pd_frame
        for ((k = 0; k < voices; ++k)); do
            i=0
            for object in "$@"; do
                echo "#X obj 10 $((130 + length * k + i)) $object;"
                i=$((i + 1))
            done
        done
        pd_frame_connections
        for ((k = 0; k < voices; ++k)); do
            base=$((6 + length * k))
            for ((i = 0; i + 1 < length; ++i)); do echo "#X connect $((base + i)) 0 $((base + i + 1)) 0;"; done
            echo "#X connect $((base + length - 1)) 0 4 0;"
        done
    } >"$work/pd_$name.pd"
}

# The modulated workload with the externals: per voice an LFO (Hz volt mode, 0.5 Hz) into
# the Pitch inlet of a sine whose own Pitch is 0 V, as modhost's modulated patch has it.
pd_external_modulated_patch() {
    pd_chain_patch mod_osc_modulated "mod_osc~ Waveform=Sine Pitch_Volt_Mode=Hz Pitch=0.5V" "mod_osc~ Waveform=Sine Pitch=0"
}

# osc~ 0.5 -> *~ 60 -> +~ 69 -> mtof~ -> osc~ per voice: +-5 octaves around 440 Hz.
pd_modulated_patch() {
    pd_chain_patch modulated "osc~ 0.5" "*~ 60" "+~ 69" "mtof~" "osc~"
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

# Pd alone: the externals and Pd's own objects in pairs, interleaved, every run pinned to
# one core; the CPU time (user and system) of each run.
if [ "$pd_only" = yes ]; then
    core=${PEERS_CORE:-2}
    pd_run="taskset -c $core pd -nogui -noaudio -batch -noprefs -nrt -r $rate -path '$build/pd/modsynth'"
    pd_patch mod_osc_Sine "mod_osc~ Waveform=Sine" pitch_argument
    pd_patch osc~ osc~
    pd_patch mod_osc_Saw "mod_osc~ Waveform=Saw" pitch_argument
    pd_patch phasor~ phasor~
    pd_external_modulated_patch
    pd_modulated_patch
    add "Pd mod_osc~ Sine" "$pd_run '$work/pd_mod_osc_Sine.pd'"
    add "Pd osc~" "$pd_run '$work/pd_osc~.pd'"
    add "Pd mod_osc~ Saw" "$pd_run '$work/pd_mod_osc_Saw.pd'"
    add "Pd phasor~" "$pd_run '$work/pd_phasor~.pd'"
    add "Pd mod_osc~ LFO into mod_osc~" "$pd_run '$work/pd_mod_osc_modulated.pd'"
    add "Pd osc~ into mtof~ into osc~" "$pd_run '$work/pd_modulated.pd'"
    declare -A cpu
    TIMEFORMAT='%3U %3S'
    for ((run = 0; run < runs; ++run)); do
        for i in "${!labels[@]}"; do
            spent=$( { time eval "${commands[$i]}" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: ${labels[$i]}" >&2; exit 1; }
            cpu[$i]+="$(echo "$spent" | awk '{ printf "%d", ($1 + $2) * 1e9 }') "
        done
    done
    samples=$((voices * seconds * rate))
    median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    echo "Pd alone: $voices voices x $seconds s x $rate Hz, block $block, CPU time, median of $runs interleaved runs on core $core"
    printf '%-34s %16s %14s\n' workload "CPU ns/voice-sample" "x Pd's own"
    for i in "${!labels[@]}"; do
        per=$(echo "${cpu[$i]}" | median | awk -v n="$samples" '{ printf "%.3f", $1 / n }')
        if ((i % 2 == 0)); then
            own=$(echo "${cpu[$((i + 1))]}" | median | awk -v n="$samples" '{ printf "%.3f", $1 / n }')
            printf '%-34s %16s %14s\n' "${labels[$i]}" "$per" "$(awk -v a="$per" -v b="$own" 'BEGIN { printf "%.2f", a / b }')"
        else
            printf '%-34s %16s %14s\n' "${labels[$i]}" "$per" 1.00
        fi
    done
    exit 0
fi

modhost_modulated_patch
add "modhost LFO into Oct Pitch --null" "'$build/modhost' render '$work/modhost_modulated.json' --null -q"
for wave in Sine Saw; do
    modhost_patch "$wave" no
    modhost_patch "$wave" yes
    add "modhost $wave --null" "'$build/modhost' render '$work/modhost_${wave}_no.json' --null -q"
    add "modhost $wave, x_mix sum to a file" \
        "'$build/modhost' render '$work/modhost_${wave}_yes.json' -q -o '$work/modhost.wav'"
done
if command -v pd >/dev/null; then
    pd_patch osc~ osc~
    pd_patch phasor~ phasor~
    add "Pd osc~ (Sine)" "pd -nogui -batch -noprefs -nrt -r $rate '$work/pd_osc~.pd'"
    add "Pd phasor~ (Saw)" "pd -nogui -batch -noprefs -nrt -r $rate '$work/pd_phasor~.pd'"
    pd_modulated_patch
    add "Pd osc~ into mtof~ into osc~" "pd -nogui -batch -noprefs -nrt -r $rate '$work/pd_modulated.pd'"
fi
if command -v csound >/dev/null; then
    csound_files oscili 'aout oscili 0.01, p4, 1'
    csound_files lfo_sine 'aout lfo 0.01, p4, 0'
    csound_files lfo_saw 'aout lfo 0.01, p4, 4'
    # An a-rate sine LFO of +-5 octaves at 0.5 Hz around octave 8.75 (440 Hz).
    csound_files modulated 'alfo lfo 5, 0.5, 0
aout oscili 0.01, cpsoct(8.75 + alfo), 1'
    for name in oscili lfo_sine lfo_saw modulated; do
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
printf '%-40s %12s %18s %18s %18s\n' workload ns/voice-sample "x modhost Sine" "x modhost Saw" "x modhost LFO"
declare -A per
for i in "${!labels[@]}"; do per[$i]=$(echo "${times[$i]}" | median | awk -v n="$samples" '{ printf "%.3f", $1 / n }'); done
for i in "${!labels[@]}"; do
    printf '%-40s %12s %18s %18s %18s\n' "${labels[$i]}" "${per[$i]}" \
        "$(awk -v a="${per[$i]}" -v b="${per[1]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${per[$i]}" -v b="${per[3]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${per[$i]}" -v b="${per[0]}" 'BEGIN { printf "%.2f", a / b }')"
done
