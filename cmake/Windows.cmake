# Rovendal.dll: the logic linked with the Win32 platform layer.
#
# Small and quick to load (the script host loads it afresh for every call): no
# exceptions, no RTTI, size-optimised, and no C runtime at all. The loader calls
# the library's own DllMain; nothing runs at load or unload, and only Windows
# system DLLs are imported.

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

# Without loop-pattern distribution GCC keeps our loops as loops instead of
# calling C library routines (strlen, memset) the DLL does not link.
set(ROVENDAL_DLL_FLAGS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections
    -Wall -Wextra)
# On x86-64 the system finds its way up the stack through the unwind tables:
# without them a structured exception raised below one of our frames never
# reaches the guard around the Internet calls (platform/exception_guard.h).
# i686 needs none: its handlers hang off a chain on the stack.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(REMOVE_ITEM ROVENDAL_DLL_FLAGS -fno-asynchronous-unwind-tables)
endif()

rovendal_logic_target(rovendal_logic)
# With -fdata-sections MinGW's GCC puts zero-initialised buffers into .data,
# where they take room in the file; without it they stay in .bss, which takes
# none. The text results' buffers and the per-call binding table are such.
set_source_files_properties(src/prereq/folders.cpp src/platform/win32/system_library.cpp
    PROPERTIES COMPILE_OPTIONS -fno-data-sections)
target_compile_options(rovendal_logic PRIVATE ${ROVENDAL_DLL_FLAGS})
target_compile_definitions(rovendal_logic PRIVATE ${ROVENDAL_FLOOR_DEFINES})

file(GLOB ROVENDAL_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)

# The module-definition file (made from the entry list) names the i686 stdcall
# symbols (Name@N); the x64 one exports the same decorated names from the
# undecorated symbols.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_DEF "${GEN_DIR}/Rovendal64.def")
else()
    set(ROVENDAL_DEF "${GEN_DIR}/Rovendal.def")
endif()

configure_file(src/frame/version.rc.in "${CMAKE_BINARY_DIR}/version.rc" @ONLY)
enable_language(RC)

# The entry point is DllMain itself: the i686 stdcall symbol, the plain x64 one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_ENTRY_POINT DllMain)
else()
    set(ROVENDAL_ENTRY_POINT _DllMain@12)
endif()

# What every build of the DLL links in place of a C runtime: the entry point and
# memcpy and kin. memory_routines.cpp stands in for the C library's routines:
# GCC must not see them as the built-ins they replace.
add_library(rovendal_dll_frame OBJECT src/frame/dllmain.cpp src/frame/memory_routines.cpp)
target_compile_options(rovendal_dll_frame PRIVATE ${ROVENDAL_DLL_FLAGS})
target_compile_definitions(rovendal_dll_frame PRIVATE ${ROVENDAL_FLOOR_DEFINES})
set_source_files_properties(src/frame/memory_routines.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")

add_library(Rovendal SHARED
    $<TARGET_OBJECTS:rovendal_logic>
    ${ROVENDAL_WIN32_SOURCES}
    $<TARGET_OBJECTS:rovendal_dll_frame>
    "${CMAKE_BINARY_DIR}/version.rc"
    "${ROVENDAL_DEF}")
target_include_directories(Rovendal PRIVATE "${CMAKE_SOURCE_DIR}/src" "${GEN_DIR}")
target_compile_options(Rovendal PRIVATE ${ROVENDAL_DLL_FLAGS})
target_compile_definitions(Rovendal PRIVATE ${ROVENDAL_FLOOR_DEFINES})
set_target_properties(Rovendal PROPERTIES PREFIX "" OUTPUT_NAME "Rovendal")
# No start files and no default libraries: no C runtime start-up, TLS
# callbacks, atexit table or msvcrt.dll. Auto-import of data would need the
# runtime's pseudo-relocation pass, so it is refused at link time. libgcc (a
# static archive that imports nothing) stays for the one helper GCC calls by
# itself: the stack probe ___chkstk_ms of a frame larger than a page (the
# key-tree delete's), which touches each guard page in turn. Its other helpers
# are kept out of reach: i686's 64-bit division, for one, would bring unwind
# tables the PE check refuses.
# The linker's map (not shipped) lets the PE check see that no constructor or
# destructor was linked in: nothing would run them.
set(ROVENDAL_LINK_MAP "${CMAKE_BINARY_DIR}/Rovendal.map")
set(ROVENDAL_DLL_LINK_OPTIONS ${ROVENDAL_REPRODUCIBLE_LINK} -nostdlib -s -Wl,--gc-sections
    -Wl,--entry,${ROVENDAL_ENTRY_POINT} -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc
    -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols)
# Only the five system DLLs every Windows keeps on its protected list: the
# installer, version and Internet libraries are bound at run time by full path
# (platform/bound_libraries.h), never looked for beside the host program.
set(ROVENDAL_DLL_LIBRARIES kernel32 advapi32 user32 gdi32 shell32 gcc)
target_link_options(Rovendal PRIVATE ${ROVENDAL_DLL_LINK_OPTIONS} -Wl,-Map,${ROVENDAL_LINK_MAP})
target_link_libraries(Rovendal PRIVATE ${ROVENDAL_DLL_LIBRARIES})

# What a setup author takes beside the DLL: the diagnostic host, the C header
# with its import library, and the WiX include and fragment.
add_executable(rovendal-run src/run/rovendal_run.cpp)
target_include_directories(rovendal-run PRIVATE "${CMAKE_SOURCE_DIR}/src" "${GEN_DIR}")
target_compile_options(rovendal-run PRIVATE -Os -Wall -Wextra)
target_compile_definitions(rovendal-run PRIVATE ${ROVENDAL_FLOOR_DEFINES})
target_link_options(rovendal-run PRIVATE ${ROVENDAL_REPRODUCIBLE_LINK} -s -static -static-libgcc -static-libstdc++)
target_link_libraries(rovendal-run PRIVATE msi)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ROVENDAL_IMPORT_DEF "${GEN_DIR}/Rovendal-import64.def")
    set(ROVENDAL_DLLTOOL_MACHINE i386:x86-64)
else()
    set(ROVENDAL_IMPORT_DEF "${GEN_DIR}/Rovendal-import32.def")
    set(ROVENDAL_DLLTOOL_MACHINE i386)
endif()
find_program(ROVENDAL_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool REQUIRED)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/Rovendal.lib"
    # dlltool names symbols after the output path: a bare name keeps the build
    # folder out of the library.
    COMMAND "${ROVENDAL_DLLTOOL}" --machine ${ROVENDAL_DLLTOOL_MACHINE} --input-def "${ROVENDAL_IMPORT_DEF}"
            --dllname Rovendal.dll --output-lib Rovendal.lib --deterministic-libraries --temp-prefix Rovendal
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${GEN_DIR}/rovendal.h" "${GEN_DIR}/Rovendal.wxi"
            "${GEN_DIR}/Rovendal.wxs" "${CMAKE_BINARY_DIR}"
    DEPENDS "${ROVENDAL_IMPORT_DEF}" "${GEN_DIR}/rovendal.h" "${GEN_DIR}/Rovendal.wxi" "${GEN_DIR}/Rovendal.wxs"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Import library Rovendal.lib, header and WiX files beside the DLL"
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
