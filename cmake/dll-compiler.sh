#!/bin/sh
# Compiles or links one piece of the Windows DLL with clang and lld in place
# of the mingw-w64 GCC driver CMake calls (cmake/Windows.cmake makes this the
# DLL targets' compiler and linker launcher): the same target, headers and
# command line, for the mitigations GCC and GNU ld cannot give the image.
#
#   dll-compiler.sh CLANG LLD MINGW-DRIVER ARGS...
#
# The driver's name gives the target (i686-w64-mingw32-g++); clang takes the
# language from each source's name, and the DLL links no C++ library. lld is
# named by path: clang would otherwise take the default ld.lld, of another
# version.
clang=$1 lld=$2 driver=$3
shift 3
name=${driver##*/}
exec "$clang" --target="${name%-*}" --ld-path="$lld" -Wno-unused-command-line-argument "$@"
