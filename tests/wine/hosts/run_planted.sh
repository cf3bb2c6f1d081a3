#!/bin/bash
# Runs a Windows test program from a folder of its own, as a setup program run
# from a download folder: FOLDER is made afresh with program/ (the program and
# the helpers it expects beside it) and current/ (its current folder).
#
#   run_planted.sh 64|32 FOLDER OVERRIDES PROGRAM.exe [HELPER...] -- [ARG...]
#
# OVERRIDES (WINEDLLOVERRIDES syntax) are added to the session's for this
# program only. Outside a Wine session it starts one, as wine-exec.sh does.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../../scripts" && pwd)
if [ -z "${ROVENDAL_WINE_SESSION:-}" ]; then
    exec "$scripts/wine-env.sh" run "$0" "$@"
fi
bits=$1 folder=$2 overrides=$3 program=$4
shift 4
rm -rf "$folder"
mkdir -p "$folder/program" "$folder/current"
cp "$program" "$folder/program/"
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    cp "$1" "$folder/program/"
    shift
done
[ $# -gt 0 ] && shift
cd "$folder/current"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$overrides"
exec "$scripts/wine-exec.sh" "$bits" "$folder/program/$(basename "$program")" "$@"
