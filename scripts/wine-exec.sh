#!/bin/bash
# Runs one Windows program of the build under Wine (CTest's emulator for the
# Windows test programs).
#
#   scripts/wine-exec.sh 64|32 PROGRAM.exe [ARG...]
#
# Inside `scripts/wine-env.sh run` it uses that session's prefix and server;
# called on its own it starts such a session for this one program.  A 32-bit
# program runs through qemu-i386 and is bounded by ROVENDAL_WINE32_TIMEOUT
# seconds (default 840, inside CTest's 900).
set -euo pipefail
bits=${1:?usage: wine-exec.sh 64|32 PROGRAM [ARG...]}
shift
if [ -z "${ROVENDAL_WINE_SESSION:-}" ]; then
    exec "$(dirname "$0")/wine-env.sh" run "$0" "$bits" "$@"
fi
case "$bits" in
    64) exec "$WINE64" "$@" ;;
    # qemu-i386 sometimes dies of a signal on its way out after a clean run;
    # that ends this script with 128 + the signal like any other failure, so a
    # test can still be judged by its own summary line (PASS_REGULAR_EXPRESSION).
    32) rc=0
        timeout --kill-after=10 "${ROVENDAL_WINE32_TIMEOUT:-840}" "$WINE32" "$@" || rc=$?
        exit $rc ;;
    *) echo "wine-exec.sh: 64 or 32, not $bits" >&2; exit 2 ;;
esac
