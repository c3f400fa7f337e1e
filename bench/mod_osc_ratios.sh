#!/usr/bin/env bash
# The oscillator's cost as ratios measured in one run of bench/mod_osc_bench: every shape
# under each render routine against the bare phase accumulator at the same block size, and
# the table Sine against the loop that calls the sine function. Medians of repetitions.
# Usage: bench/mod_osc_ratios.sh [BUILD_DIR] [REPETITIONS] [FILTER]   (defaults: build, 5, all)
# FILTER picks benchmarks by regular expression; the bare accumulator always runs.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
repetitions=${2:-5}
filter=${3:-.}
export MODHOST_MODULE_DIR="$build/modules"

echo "mod_osc_bench, medians of $repetitions repetitions, $(nproc) cores"
"$build/bench/mod_osc_bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.05 --benchmark_filter="BM_BareAccumulator|$filter" 2>/dev/null |
    awk '
    / ns\/sample=/ && /_median/ {
        name = $1; sub(/_median$/, "", name)
        value = $NF; sub(/^ns\/sample=/, "", value); sub(/s$/, "", value)
        ns[name] = value
        order[++count] = name
    }
    END {
        printf "%-44s %10s %10s\n", "benchmark", "ns/sample", "x bare"
        for (b = 64; b <= 1024; b *= 16) printf "%-44s %10.3f %10.2f\n", "BM_BareAccumulator/" b, ns["BM_BareAccumulator/" b], 1
        for (i = 1; i <= count; ++i) {
            name = order[i]
            if (name !~ /^BM_Shape\//) continue
            split(name, part, "/")   # BM_Shape, shape, routine, block, phase
            bare = ns["BM_BareAccumulator/" part[4]]
            printf "%-44s %10.3f %10.2f\n", name, ns[name], ns[name] / bare
            if (part[2] ~ /^(Rnd|Rnd2|PureSine|Pulse2)$/) continue
            key = part[3] "/" part[4] "/" part[5]
            if (ns[name] / bare > worst[key]) { worst[key] = ns[name] / bare; worst_shape[key] = part[2] }
        }
        print ""
        print "stateless shapes (1-15), the highest ratio to the bare accumulator:"
        for (key in worst) printf "  %-28s %6.2f (%s)\n", key, worst[key], worst_shape[key]
        print ""
        print "table Sine against the sine-function loop (RenderBlock, static Phase):"
        for (b = 64; b <= 1024; b *= 16) {
            printf "  block %-5d %6.2f times faster\n", b, ns["BM_SinePerSample/" b] / ns["BM_Shape/Sine/RenderBlock/" b "/static"]
        }
    }'
