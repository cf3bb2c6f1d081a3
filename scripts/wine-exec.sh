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
    32) exec timeout --kill-after=10 "${ROVENDAL_WINE32_TIMEOUT:-840}" "$WINE32" "$@" ;;
    *) echo "wine-exec.sh: 64 or 32, not $bits" >&2; exit 2 ;;
esac
