#!/bin/sh
# Builds the fuzzer, makes the seed corpus and fuzzes for a bounded time:
#   fuzz/run.sh <seconds> [corpus-dir]
# The corpus grows in fuzz/corpus-run/work (git-ignored) unless a directory is
# given; each run starts from that corpus plus fresh seeds. Exits non-zero on
# any finding (crash, sanitizer report, leak, timeout, out-of-memory) and
# prints the executions and the coverage reached.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh <seconds> [corpus-dir]}
run_dir=$root/fuzz/corpus-run
work=${2:-$run_dir/work}
build=${KREL_FUZZ_BUILD:-$root/build-libfuzzer}

fuzzer=$("$root/fuzz/build.sh" "$build" | tail -n 1)
"$root/fuzz/make_corpus.sh" "$build/seed_gen" "$run_dir/seeds"
mkdir -p "$work" "$run_dir/artifacts"
rm -f "$run_dir/artifacts"/*
log=$run_dir/fuzz.log

# -max_len keeps every run fast: a class of a few kilobytes already reaches
# every decoder, and the listing's length can grow with the square of the
# input (every String line repeats its text). -timeout catches hangs,
# -rss_limit_mb runaway memory; leaks are found by LeakSanitizer at exit of
# each input.
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/fuzz/class.dict" -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/" \
    "$work" "$run_dir/seeds" >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -n 1)
corpus=$(ls "$work" | wc -l)
echo "fuzz: ${seconds}s, ${executions:-?} executions, ${coverage:-no coverage line} of ${edges:-?} edges, corpus $corpus inputs"

findings=$(ls "$run_dir/artifacts" | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "fuzz: FINDING (fuzzer status $status); reproducers in $run_dir/artifacts:"
    ls -l "$run_dir/artifacts"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -n 20
    echo "full log: $log"
    exit 1
fi
echo "fuzz: no finding"
