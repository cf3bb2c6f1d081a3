#!/usr/bin/env bash
# Shows the library at work: real installations under Wine whose custom
# actions are the library's entries, each told in one line.
#
# The installations run the 64-bit build of the same sources (build/win64),
# because a 32-bit installation under Wine goes through an emulator here and is
# slower; the shipped PE32 is build/win32/Rovendal.dll, built by the same
# command.  The diagnostic host is the 32-bit one beside the PE32, so it shows
# what the shipped DLL sees (the 32-bit views of folders and registry).  The
# first run on a machine makes the Wine prefix (a few minutes); later runs take
# well under a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

exe=build/win64/tests/wine/install_check.exe
msi=build/win64/tests/wine/actions.msi
run=build/win32/rovendal-run.exe
if [ ! -f "$exe" ] || [ ! -f "$msi" ]; then
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 >/dev/null
fi
if [ ! -f "$run" ]; then
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 --target rovendal-run Rovendal >/dev/null
fi

# One Wine session for the installations and the diagnostic host.
scripts/wine-env.sh run bash -c '
exe=$1 msi=$2 run=$3
show() { tr -d "\r" | sed "s/^/  /"; }
echo "Sample installations under Wine (msiexec /qn), custom actions from the 64-bit build for speed:"
scripts/wine-exec.sh 64 "$exe" "$msi" build/win64/tests/wine/demo-logs --demo | show
echo "Installer logs: build/win64/tests/wine/demo-logs/"
echo
echo "rovendal-run --report (32-bit, the shipped PE32): what an installer sees on this (Wine) machine"
scripts/wine-exec.sh 32 "$run" --report | show
echo "rovendal-run GetProductInstallState QKAPPLICATION=CLA_MARQUEL: one custom action in a session made for it"
scripts/wine-exec.sh 32 "$run" GetProductInstallState QKAPPLICATION=CLA_MARQUEL | show
echo "rovendal-run GetUserAppDir LOCAL_APPDATA: one plain entry with its text"
scripts/wine-exec.sh 32 "$run" GetUserAppDir LOCAL_APPDATA | show
' demo "$exe" "$msi" "$run"
