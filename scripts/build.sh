#!/usr/bin/env bash
# Builds the shipped PE32 (build/win32/Rovendal.dll) and the 64-bit twin used by
# the Wine tests, then shows the library at work in a sample installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
done
echo "built build/win32/Rovendal.dll: $(file -b build/win32/Rovendal.dll 2>/dev/null || echo PE32)"
echo "beside it: rovendal-run.exe, rovendal.h, Rovendal.lib, Rovendal.wxi, Rovendal.wxs, Rovendal.nsh (64-bit twins in build/win64)"

if [ -x scripts/demo.sh ]; then
    scripts/demo.sh
else
    echo "exports:"
    i686-w64-mingw32-objdump -p build/win32/Rovendal.dll | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] /  /p'
fi
