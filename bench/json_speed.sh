#!/bin/sh
# The JSON listing beside the text listing, in one run, over the same
# sources (by default java.base.jmod of JDK 17 and the JDK 25 runtime image,
# those that are here):
#   bench/json_speed.sh <krelx> [runs] [source...]
# For each source and form (text, --json), on all cores and on one
# (taskset -c 0): the best wall time of <runs> runs (default 7) with the
# output to /dev/null, the output's size (counted once, apart from the
# timed runs), and per second the MB of input and of output. The forms
# alternate run by run, so both see the same machine state.
set -eu
krelx=$1
runs=${2:-7}
[ $# -ge 2 ] && shift 2 || shift $#
[ $# -gt 0 ] || set -- /usr/lib/jvm/java-17-openjdk-amd64/jmods/java.base.jmod \
    /usr/lib/jvm/temurin-25-jdk-amd64/lib/modules

now() { date +%s.%N; }

printf '%-58s %-7s %-5s %9s %9s %10s %10s\n' source form cores seconds "MB out" "MB/s in" "MB/s out"
for source in "$@"; do
    [ -f "$source" ] || { echo "$source is not here: left out"; continue; }
    input=$(wc -c < "$source")
    text_out=$("$krelx" "$source" | wc -c)
    json_out=$("$krelx" --json "$source" | wc -c)
    for cores in all 1; do
        pin=""
        [ "$cores" = 1 ] && pin="taskset -c 0"
        best_text="" best_json=""
        i=0
        while [ "$i" -lt "$runs" ]; do
            for form in text json; do
                flag=""
                [ "$form" = json ] && flag=--json
                start=$(now)
                $pin "$krelx" $flag "$source" > /dev/null || true
                s=$(echo "$(now) - $start" | bc)
                eval "best=\$best_$form"
                if [ -z "$best" ] || [ "$(echo "$s < $best" | bc)" = 1 ]; then eval "best_$form=$s"; fi
            done
            i=$((i + 1))
        done
        for form in text json; do
            eval "s=\$best_$form; out=\$${form}_out"
            awk -v src="$source" -v form="$form" -v cores="$cores" -v s="$s" -v out="$out" -v input="$input" \
                'BEGIN { printf "%-58s %-7s %-5s %9.3f %9.1f %10.1f %10.1f\n", src, form, cores, s, out / 1e6, input / 1e6 / s, out / 1e6 / s }'
        done
    done
done
