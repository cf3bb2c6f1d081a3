#!/usr/bin/env bash
# Fuzzes every input surface for SECONDS each (default 60): builds the fuzz
# preset, runs each target from its seed corpus (tests/fuzz/corpus/<target>,
# never written to) plus a working corpus kept in build/fuzz/corpus/<target>,
# and prints per target the executions and the findings. A finding's input is
# kept in build/fuzz/findings/<target>/ and its report in build/fuzz/logs/.
# Fails when any target has a finding or does not build.
#   scripts/fuzz.sh [SECONDS]
# Extra libFuzzer options may be given in FUZZ_OPTIONS (e.g. "-jobs=2").
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || {
    echo "fuzz: the fuzz targets do not build" >&2
    exit 1
}

# A small quarantine and no fill of new blocks: most of an execution is the
# simulated machine's small allocations, and these keep it cheap.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=8:max_malloc_fill_size=0:malloc_context_size=4}

status=0
printf '%-12s %12s %8s  %s\n' target executions findings time
for program in build/fuzz/fuzz_*; do
    target=${program##*/fuzz_}
    work=build/fuzz/corpus/$target findings=build/fuzz/findings/$target log=build/fuzz/logs/$target.log
    mkdir -p "$work" "$findings" build/fuzz/logs
    start=$SECONDS
    touch "$log.start"  # findings of earlier runs stay, but count only new ones
    # -timeout: one call taking longer than this is a finding (an entry that hangs).
    # ${FUZZ_OPTIONS} is split on purpose: it holds libFuzzer options.
    # shellcheck disable=SC2086
    "$program" -max_total_time="$seconds" -timeout=10 -max_len=4096 -use_value_profile=1 \
        -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_OPTIONS:-} \
        "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1
    rc=$?
    runs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
    found=$(find "$findings" -type f -newer "$log.start" | wc -l)
    if [ "$rc" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi
    printf '%-12s %12s %8s  %ss\n' "$target" "$runs" "$found" "$((SECONDS - start))"
    if [ "$found" -ne 0 ]; then
        status=1
        grep -h -E '\*\*\* finding|ERROR: |runtime error|SUMMARY' "$log" | head -n 5 | sed 's/^/    /'
        echo "    (inputs: $findings/, report: $log)"
    fi
done
exit $status
