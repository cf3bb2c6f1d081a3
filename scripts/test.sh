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

native() {
    cmake --preset native >/dev/null && cmake --build --preset native >/dev/null &&
        ctest --preset native -j2 --output-on-failure | tail -n 3
}
cross() {
    for preset in win32 win64; do
        cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null || return 1
    done
}

tier "native tier: simulated machine" native
tier "cross build: win32 and win64 DLLs" cross

echo
printf '%s\n' "${summary[@]}"
exit $status
