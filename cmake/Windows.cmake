# Rovendal.dll: the logic linked with the Win32 platform layer.
#
# Small and quick to load (the script host loads it afresh for every call): no
# exceptions, no RTTI, size-optimised, and no C runtime at all. The loader calls
# the library's own DllMain, which seeds the stack cookie and nothing else; only
# Windows system DLLs are imported.
#
# The DLL is built by clang-16 and linked by lld-16 (mingw-w64's headers, the
# same target), for the exploit mitigations of an image built with Microsoft's
# tools, which GCC 12 and GNU ld cannot give: a SafeSEH table (x86), Control
# Flow Guard and stack cookies, with the image's own load configuration
# (src/platform/win32/runtime). The test programs and rovendal-run stay with GCC.
find_program(ROVENDAL_CLANG NAMES clang-16 REQUIRED)
find_program(ROVENDAL_LLD NAMES ld.lld-16 REQUIRED)
find_program(ROVENDAL_LLVM_DLLTOOL NAMES llvm-dlltool-16 REQUIRED)
find_program(ROVENDAL_LLVM_NM NAMES llvm-nm-16 REQUIRED)
set(ROVENDAL_DLL_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/dll-compiler.sh" "${ROVENDAL_CLANG}" "${ROVENDAL_LLD}")
# Compiles and links a target with clang and lld (cmake/dll-compiler.sh)
# where CMake would call the mingw-w64 GCC driver.
function(rovendal_dll_toolchain target)
    set_target_properties(${target} PROPERTIES C_COMPILER_LAUNCHER "${ROVENDAL_DLL_LAUNCHER}"
                          CXX_COMPILER_LAUNCHER "${ROVENDAL_DLL_LAUNCHER}" C_LINKER_LAUNCHER "${ROVENDAL_DLL_LAUNCHER}"
                          CXX_LINKER_LAUNCHER "${ROVENDAL_DLL_LAUNCHER}")
endfunction()

# The oldest Windows the shipped files run on: Windows 2000 (NT 5.0), with the
# Internet Explorer 5 it came with. The headers then declare nothing newer, so a
# newer call fails to compile; the PE check holds the DLL's imports to the same
# floor through tests/pe/import_floor.txt.
set(ROVENDAL_WINDOWS_FLOOR 0x0500)
set(ROVENDAL_FLOOR_DEFINES _WIN32_WINNT=${ROVENDAL_WINDOWS_FLOOR} WINVER=${ROVENDAL_WINDOWS_FLOOR}
    _WIN32_IE=0x0500)

# Two builds of one commit give the same bytes: no link time stamp in the PE
# header, and no build folder in anything compiled.
set(ROVENDAL_REPRODUCIBLE_LINK -Wl,--no-insert-timestamp)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")

# Every indirect call goes through Control Flow Guard's check, and every
# function with a local array or a local whose address is taken checks its
# stack cookie before it returns. -Oz: the library is loaded afresh for every
# call, so what it weighs is read at every load, and the PE32 keeps to 40 KiB.
set(ROVENDAL_DLL_FLAGS -Oz -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -ffunction-sections -fdata-sections -mguard=cf -fstack-protector-strong
    -Wall -Wextra)
# On x86-64 the system finds its way up the stack through the unwind tables:
# without them a structured exception raised below one of our frames never
# reaches the guard around the Internet calls (platform/exception_guard.h).
# i686 needs none: its handlers hang off a chain on the stack.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(REMOVE_ITEM ROVENDAL_DLL_FLAGS -fno-asynchronous-unwind-tables)
endif()

rovendal_logic_target(rovendal_logic)
rovendal_dll_toolchain(rovendal_logic)
target_compile_options(rovendal_logic PRIVATE ${ROVENDAL_DLL_FLAGS})
target_compile_definitions(rovendal_logic PRIVATE ${ROVENDAL_FLOOR_DEFINES})

# The platform layer's Windows half; its runtime folder is the frame below.
file(GLOB ROVENDAL_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)

# The module-definition file (made from the entry list) names the i686 stdcall
# symbols (Name@N); the x64 one exports the same decorated names from the
# undecorated symbols.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_DEF "${GEN_DIR}/Rovendal64.def")
else()
    set(ROVENDAL_DEF "${GEN_DIR}/Rovendal.def")
endif()

configure_file(src/platform/win32/runtime/version.rc.in "${CMAKE_BINARY_DIR}/version.rc" @ONLY)
enable_language(RC)

# The entry point is DllMain itself: the i686 stdcall symbol, the plain x64 one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_ENTRY_POINT DllMain)
else()
    set(ROVENDAL_ENTRY_POINT _DllMain@12)
endif()

# What every build of the DLL links in place of a C runtime, the DLL's own
# runtime (src/platform/win32/runtime): the entry point, memcpy and kin, the
# stack cookie, the load configuration, and the width's assembly (the default
# CFG checkers and the stack probe). memory_routines.cpp stands in for the C
# library's routines: the compiler must not see them as the built-ins they
# replace. The assembly goes through the same clang, for the same target.
set(CMAKE_ASM_COMPILER "${ROVENDAL_CLANG}")
set(CMAKE_ASM_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
enable_language(ASM)
set(ROVENDAL_RUNTIME_DIR src/platform/win32/runtime)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_RUNTIME_ASM ${ROVENDAL_RUNTIME_DIR}/runtime_x86_64.S)
else()
    set(ROVENDAL_RUNTIME_ASM ${ROVENDAL_RUNTIME_DIR}/runtime_i686.S)
endif()
add_library(rovendal_dll_frame OBJECT ${ROVENDAL_RUNTIME_DIR}/dllmain.cpp ${ROVENDAL_RUNTIME_DIR}/memory_routines.cpp
                                      ${ROVENDAL_RUNTIME_DIR}/stack_cookie.c ${ROVENDAL_RUNTIME_DIR}/load_config.c
                                      ${ROVENDAL_RUNTIME_ASM})
rovendal_dll_toolchain(rovendal_dll_frame)
target_include_directories(rovendal_dll_frame PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_compile_options(rovendal_dll_frame PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${ROVENDAL_DLL_FLAGS}>)
target_compile_definitions(rovendal_dll_frame PRIVATE ${ROVENDAL_FLOOR_DEFINES})
set_source_files_properties(${ROVENDAL_RUNTIME_DIR}/memory_routines.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)
# They define the cookie, what a failed check does and the load configuration
# that points at it: no check of their own.
set_source_files_properties(${ROVENDAL_RUNTIME_DIR}/stack_cookie.c ${ROVENDAL_RUNTIME_DIR}/load_config.c
                            PROPERTIES COMPILE_OPTIONS -fno-stack-protector)

add_library(Rovendal SHARED
    $<TARGET_OBJECTS:rovendal_logic>
    ${ROVENDAL_WIN32_SOURCES}
    $<TARGET_OBJECTS:rovendal_dll_frame>
    "${CMAKE_BINARY_DIR}/version.rc"
    "${ROVENDAL_DEF}")
rovendal_dll_toolchain(Rovendal)
target_include_directories(Rovendal PRIVATE "${CMAKE_SOURCE_DIR}/src" "${GEN_DIR}")
target_compile_options(Rovendal PRIVATE ${ROVENDAL_DLL_FLAGS})
target_compile_definitions(Rovendal PRIVATE ${ROVENDAL_FLOOR_DEFINES})
set_target_properties(Rovendal PROPERTIES PREFIX "" OUTPUT_NAME "Rovendal")
# No start files and no default libraries: no C runtime start-up, TLS
# callbacks, atexit table or msvcrt.dll, and no libgcc (its objects declare no
# exception handlers, which lld refuses under SafeSEH: the stack probe is the
# library's own). Auto-import of data would need the runtime's
# pseudo-relocation pass, so it is refused at link time.
# The header says Windows NT 4.0 for the operating system (lld would write
# 6.0, and the loaders before Vista refuse an image that needs a newer one),
# and for the subsystem 4.0 on x86, 5.2 on x86-64 (the first 64-bit Windows).
# On x86 every object must declare its exception handlers (-safeseh): the
# table then lists exactly those, the guard's one.
# The linker's map (not shipped) lets the PE check see that no constructor or
# destructor was linked in (nothing would run them), and where the guard's
# handler lies.
set(ROVENDAL_LINK_MAP "${CMAKE_BINARY_DIR}/Rovendal.map")
set(ROVENDAL_DLL_LINK_OPTIONS ${ROVENDAL_REPRODUCIBLE_LINK} -nostdlib -s -Wl,--gc-sections
    -Wl,--entry,${ROVENDAL_ENTRY_POINT} -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc
    -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols -Wl,--guard-cf
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0)
# The library's preferred base, its own rather than the toolchain's default
# (0x10000000 on x86, 0x180000000 on x86-64), which most other DLLs in a host
# take too: Windows XP and 2003 relocate a DLL at every load when its base is
# taken, and ASLR (Vista on) ignores the preferred base anyway. 64 KiB aligned
# (the allocation granularity); on x86 clear of the system DLLs near the top of
# the 2 GiB user space and of the 0x60000000s where rebased and auto-based DLLs
# land; on x86-64 above 4 GiB, as high-entropy ASLR images should be.
# tests/pe/check_pe.py refuses a toolchain default.
set(ROVENDAL_IMAGE_BASE_X86 0x4B7C0000)
set(ROVENDAL_IMAGE_BASE_X64 0x74B7C0000)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND ROVENDAL_DLL_LINK_OPTIONS -Wl,--image-base,${ROVENDAL_IMAGE_BASE_X64}
         -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,2)
    set(ROVENDAL_DLLTOOL_MACHINE i386:x86-64)
else()
    list(APPEND ROVENDAL_DLL_LINK_OPTIONS -Wl,--image-base,${ROVENDAL_IMAGE_BASE_X86}
         -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0 -Wl,-Xlink=-safeseh)
    set(ROVENDAL_DLLTOOL_MACHINE i386)
endif()
# Only the five system DLLs every Windows keeps on its protected list: the
# installer, version and Internet libraries are bound at run time by full path
# (platform/bound_libraries.h), never looked for beside the host program.
# Their import libraries are made again by llvm-dlltool (tools/import_libs.py).
set(ROVENDAL_DLL_IMPORTS kernel32 advapi32 user32 gdi32 shell32)
set(ROVENDAL_IMPORT_LIB_DIR "${CMAKE_BINARY_DIR}/import-libs")
list(TRANSFORM ROVENDAL_DLL_IMPORTS PREPEND "${ROVENDAL_IMPORT_LIB_DIR}/lib" OUTPUT_VARIABLE ROVENDAL_DLL_LIBRARIES)
list(TRANSFORM ROVENDAL_DLL_LIBRARIES APPEND ".a")
add_custom_command(OUTPUT ${ROVENDAL_DLL_LIBRARIES}
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/import_libs.py" "${ROVENDAL_LLVM_NM}"
            "${ROVENDAL_LLVM_DLLTOOL}" ${ROVENDAL_DLLTOOL_MACHINE} "${CMAKE_FIND_ROOT_PATH}/lib"
            "${ROVENDAL_IMPORT_LIB_DIR}" ${ROVENDAL_DLL_IMPORTS}
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/import_libs.py"
    COMMENT "Import libraries of the five system DLLs, by llvm-dlltool"
    VERBATIM)
add_custom_target(rovendal_import_libs DEPENDS ${ROVENDAL_DLL_LIBRARIES})
# After the link: on x86 the load configuration's directory entry says 64
# bytes (Windows XP and earlier read the SafeSEH table only then), and the
# header carries the image's checksum, which lld leaves 0.
function(rovendal_dll_link target)
    rovendal_dll_toolchain(${target})
    add_dependencies(${target} rovendal_import_libs)
    target_link_options(${target} PRIVATE ${ROVENDAL_DLL_LINK_OPTIONS} ${ARGN})
    target_link_libraries(${target} PRIVATE ${ROVENDAL_DLL_LIBRARIES})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/pe_finish.py" "$<TARGET_FILE:${target}>"
        COMMENT "Load-configuration entry and checksum of $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()
rovendal_dll_link(Rovendal -Wl,-Map,${ROVENDAL_LINK_MAP})

# What a setup author takes beside the DLL: the diagnostic host, the C header
# with its import library, the WiX include and fragment, and the NSIS include.
add_executable(rovendal-run src/run/rovendal_run.cpp src/run/change_record.cpp src/run/deferred_rules.cpp
                            src/host/import_recorder.cpp)
target_include_directories(rovendal-run PRIVATE "${CMAKE_SOURCE_DIR}/src" "${GEN_DIR}")
target_compile_options(rovendal-run PRIVATE -Os -Wall -Wextra)
target_compile_definitions(rovendal-run PRIVATE ${ROVENDAL_FLOOR_DEFINES})
target_link_options(rovendal-run PRIVATE ${ROVENDAL_REPRODUCIBLE_LINK} -s -static -static-libgcc -static-libstdc++)
target_link_libraries(rovendal-run PRIVATE msi)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_IMPORT_DEF "${GEN_DIR}/Rovendal-import64.def")
else()
    set(ROVENDAL_IMPORT_DEF "${GEN_DIR}/Rovendal-import32.def")
endif()
# The WiX kits: the WiX 3 includes beside the DLL, the WiX 4+ files in wix4/.
list(TRANSFORM ROVENDAL_WIX_INCLUDES PREPEND "${GEN_DIR}/" OUTPUT_VARIABLE ROVENDAL_KIT_WIX3)
list(TRANSFORM ROVENDAL_WIX4_FILES PREPEND "${GEN_DIR}/" OUTPUT_VARIABLE ROVENDAL_KIT_WIX4)
find_program(ROVENDAL_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool REQUIRED)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/Rovendal.lib"
    # dlltool names symbols after the output path: a bare name keeps the build
    # folder out of the library.
    COMMAND "${ROVENDAL_DLLTOOL}" --machine ${ROVENDAL_DLLTOOL_MACHINE} --input-def "${ROVENDAL_IMPORT_DEF}"
            --dllname Rovendal.dll --output-lib Rovendal.lib --deterministic-libraries --temp-prefix Rovendal
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${GEN_DIR}/rovendal.h" ${ROVENDAL_KIT_WIX3}
            "${GEN_DIR}/Rovendal.wxs" "${GEN_DIR}/Rovendal.nsh" "${CMAKE_BINARY_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/wix4"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${ROVENDAL_KIT_WIX4} "${CMAKE_BINARY_DIR}/wix4"
    DEPENDS "${ROVENDAL_IMPORT_DEF}" "${GEN_DIR}/rovendal.h" ${ROVENDAL_KIT_WIX3} "${GEN_DIR}/Rovendal.wxs"
            "${GEN_DIR}/Rovendal.nsh" ${ROVENDAL_KIT_WIX4}
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Import library Rovendal.lib, header, WiX 3, WiX 4+ and NSIS files beside the DLL"
    VERBATIM)
add_custom_target(rovendal_kit ALL DEPENDS "${CMAKE_BINARY_DIR}/Rovendal.lib")

# Signing what ships, only when the setup author names a certificate.
set(ROVENDAL_SIGN_PFX "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate (empty: sign nothing)")
set(ROVENDAL_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File whose first line is the PFX password")
if(ROVENDAL_SIGN_PFX)
    if(NOT EXISTS "${ROVENDAL_SIGN_PASSWORD_FILE}")
        message(FATAL_ERROR "ROVENDAL_SIGN_PFX is set: ROVENDAL_SIGN_PASSWORD_FILE must name its password file")
    endif()
    foreach(shipped Rovendal rovendal-run)
        add_custom_command(TARGET ${shipped} POST_BUILD
            COMMAND "${CMAKE_SOURCE_DIR}/scripts/sign.sh" "${ROVENDAL_SIGN_PFX}" "${ROVENDAL_SIGN_PASSWORD_FILE}"
                    "$<TARGET_FILE:${shipped}>"
            COMMENT "Signing $<TARGET_FILE_NAME:${shipped}>"
            VERBATIM)
    endforeach()
endif()
