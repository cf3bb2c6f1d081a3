#!/usr/bin/env bash
# Two clean builds of this source tree, in two different folders, must ship the
# same bytes: the DLL, rovendal-run, the import library, the header and the
# WiX 3, WiX 4+ and NSIS files.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE
set -euo pipefail
src=$1 work=$2 toolchain=$3
shipped=(Rovendal.dll rovendal-run.exe Rovendal.lib rovendal.h Rovendal.wxi Rovendal.wxs Rovendal.nsh
         Rovendal.Binary.wxi Rovendal.Unscheduled.wxi Rovendal.HideProjectDirectories.wxi
         wix4/Rovendal.wxi wix4/Rovendal.wxs)
rm -rf "$work"
for tree in first second-build; do
    cmake -S "$src" -B "$work/$tree" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
    cmake --build "$work/$tree" --target Rovendal rovendal-run rovendal_kit -j2 >/dev/null
done
status=0
for f in "${shipped[@]}"; do
    if cmp "$work/first/$f" "$work/second-build/$f"; then
        echo "ok $f: $(sha256sum <"$work/first/$f" | cut -c1-16)"
    else
        echo "FAIL $f differs between two builds"
        status=1
    fi
done
[ $status -eq 0 ] && rm -rf "$work"
exit $status
