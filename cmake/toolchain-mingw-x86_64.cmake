# Cross-build for 64-bit Windows (the Wine test tier).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
# The test programs and rovendal-run are built by GCC; the DLL itself by
# clang-16 and lld-16 for the same target (cmake/Windows.cmake).
# LLVM's windres: its objects declare their (absent) exception handlers, which
# lld requires of every object in an image with a SafeSEH table.
set(CMAKE_RC_COMPILER llvm-windres-16)
set(CMAKE_RC_FLAGS_INIT --target=${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
