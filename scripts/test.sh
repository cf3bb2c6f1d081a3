#!/usr/bin/env bash
# Runs every test: the native tier against the simulated machine, then the
# cross-built DLLs. Prints one summary line per tier and fails if any tier fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh || exit 1

summary=()
status=0
tier() {  # tier NAME COMMAND...
    local name=$1
    shift
    local start=$SECONDS
    if "$@"; then
        summary+=("PASS  $name ($((SECONDS - start)) s)")
    else
        summary+=("FAIL  $name ($((SECONDS - start)) s)")
        status=1
    fi
}

# The GoogleTest binary runs once, every case in one process, beside the two
# checker scripts. Full output in build/logs/native.log; on failure the failing
# cases are named by the binary's own "[  FAILED  ]" lines.
native() {
    local log=build/logs/native.log
    mkdir -p build/logs
    cmake --preset native >/dev/null && cmake --build --preset native >/dev/null || return 1
    if ctest --preset native -j2 -V >"$log" 2>&1; then
        grep -h -E '^[0-9]+: \[  PASSED  \]' "$log" | sed 's/^[0-9]*: /  native_tests: /'
        tail -n 3 "$log" | grep -v '^$'
    else
        grep -h -E '^[0-9]+: \[  FAILED  \] [^ ]+\.[^ ]+' "$log" |
            sed -E 's/^[0-9]+: \[  FAILED  \] ([^ ,]+).*/  FAILED  \1/' | sort -u
        # A sanitizer stops the whole binary: name the case it was running.
        if grep -q -E '^[0-9]+: \[ RUN      \]' "$log" && ! grep -q -E '^[0-9]+: \[==========\] .* ran\.' "$log"; then
            grep -h -E '^[0-9]+: \[ RUN      \]' "$log" | tail -n 1 | sed -E 's/.*\] /  STOPPED IN  /'
            grep -h -E '^[0-9]+: .*(runtime error|ERROR: AddressSanitizer)' "$log" | sed 's/^[0-9]*: /  /' | head -n 3
        fi
        grep -A 10 '^The following tests FAILED:' "$log" | grep -v -e '^Errors while running' -e '^$'
        echo "  (full output: $log)"
        return 1
    fi
}
fuzz_short() {  # a target that no longer builds or crashes at once fails here
    scripts/fuzz.sh 5
}
cross() {
    for preset in win32 win64; do
        cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null || return 1
    done
}

# The Windows checks.  Static ones read the built files; the others run under
# Wine and share one session: a working copy of the template prefix (made once
# per machine) and one wineserver, stopped at the end.
# ctest_log NAME CTEST-ARGS...: full output in build/logs/NAME.log; prints the
# closing lines, every SKIP with its reason, and on failure the failing lines.
ctest_log() {
    local log=build/logs/$1.log
    shift
    mkdir -p build/logs
    if ctest -V "$@" >"$log" 2>&1; then
        grep -h '^[0-9]*: SKIP ' "$log" | sed 's/^[0-9]*: /  /'
        tail -n 3 "$log" | grep -v '^$'
    else
        grep -h -E '^[0-9]+: .*(FAIL|SKIP)|Timeout|Exception|Not Run' "$log" | sed 's/^[0-9]*: /  /' | tail -n 40
        tail -n 8 "$log" | grep -v '^$'
        echo "  (full output: $log)"
        return 1
    fi
}
pe_static() {
    ctest_log pe32-static --test-dir build/win32 -R '^pe32\.static' &&
        ctest_log pe64-static --test-dir build/win64 -R '^pe64\.static$'
}
shipping() {
    ctest_log ship --test-dir build/win32 -R '^ship\.' && ctest_log ship64 --test-dir build/win64 -R '^ship\.'
}
wine_tier() {
    ctest_log wine --test-dir build/win64 -R '^wine\.'
}
# Every pe32 test but the static ones (the PE checks above).
pe32_under_wine() {
    ctest_log pe32-wine --test-dir build/win32 -R '^pe32\.' -E '^pe32\.static'
}

tier "native tier: simulated machine" native
tier "fuzz: every input surface for 5 seconds (libFuzzer, ASan + UBSan)" fuzz_short
tier "cross build: win32 and win64 DLLs" cross
tier "PE checks: exports, imports, version resource, stack clean-up in the code, exploit mitigations" pe_static
tier "Shipping: two clean builds byte-identical in both widths, placeholder data only; signing with a throwaway certificate" shipping

. scripts/wine-env.sh
trap wine_session_stop EXIT
if tier "Wine session: template prefix and server" wine_session_start; then
    tier "Wine tier: scenarios, handle balance, real installations (64-bit build)" wine_tier
    tier "PE32 under 32-bit Wine: every export by its decorated name, stack pointer kept; exception guard; shared scenarios, handle balance and real x86 installations in the 32-bit views" pe32_under_wine
    wine_session_stop
else
    summary+=("FAIL  Wine tier and PE32 under 32-bit Wine: no Wine session (see above)")
    status=1
fi

echo
printf '%s\n' "${summary[@]}"
exit $status
