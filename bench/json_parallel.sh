#!/bin/sh
# krelx --json over a list of archives with GNU parallel (docs/scale.md), on
# local slots, each krelx held to one core (taskset), so that the figures are
# per core:
#   bench/json_parallel.sh <krelx> <slots> <archive>...
# Prints the classes (JSON lines), the input MB, the output MB, the seconds,
# and classes and input MB per second, for the run and per slot.
set -eu
krelx=$1
slots=$2
shift 2
command -v parallel >/dev/null || { echo "GNU parallel is not installed (Debian: parallel)"; exit 77; }
input=$(du -cb "$@" | tail -1 | cut -f1)
start=$(date +%s.%N)
# Each job writes its class count and output bytes; the objects themselves go nowhere.
counts=$(parallel --will-cite -j "$slots" \
    'taskset -c $(( ({%} - 1) % '"$(nproc)"' )) '"$krelx"' --json {} | wc -lc' ::: "$@")
end=$(date +%s.%N)
echo "$counts" | awk -v input="$input" -v start="$start" -v end="$end" -v slots="$slots" -v n="$#" '
    { classes += $1; bytes += $2 }
    END {
        s = end - start
        printf "%d archives, %d classes, %.1f MB in, %.1f MB out, %d slots, %.2f s\n", n, classes, input / 1e6, bytes / 1e6, slots, s
        printf "run:      %.0f classes/s, %.1f MB/s in\n", classes / s, input / 1e6 / s
        printf "per slot: %.0f classes/s, %.1f MB/s in\n", classes / s / slots, input / 1e6 / s / slots
    }'
