# Fuzz build (clang, libFuzzer): the same logic linked with the simulated
# machine, one program per input surface (tests/fuzz/*.cpp but the shared
# harness). Everything is built with AddressSanitizer, UBSan and the fuzzer's
# coverage; only the targets link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz build needs clang (libFuzzer): use the fuzz preset")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g -Wall -Wextra -Wno-missing-field-initializers)
add_link_options(-fsanitize=address,undefined)

rovendal_logic_target(rovendal_logic)

file(GLOB ROVENDAL_SIM_SOURCES CONFIGURE_DEPENDS tests/sim/*.cpp)
# The simulated machine keeps reparse data as Windows does and reads targets
# from it, and keeps its thread's calls in progress, with the DLL's own code
# (written without <windows.h> for this).
list(APPEND ROVENDAL_SIM_SOURCES src/platform/win32/reparse_path.cpp src/platform/win32/call_slots.cpp)
add_library(rovendal_fuzz_machine STATIC $<TARGET_OBJECTS:rovendal_logic> ${ROVENDAL_SIM_SOURCES}
            tests/fuzz/fuzz_machine.cpp)
target_include_directories(rovendal_fuzz_machine PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests" "${GEN_DIR}")

file(GLOB ROVENDAL_FUZZ_TARGETS CONFIGURE_DEPENDS tests/fuzz/*.cpp)
list(FILTER ROVENDAL_FUZZ_TARGETS EXCLUDE REGEX "/fuzz_machine\\.cpp$")
foreach(source ${ROVENDAL_FUZZ_TARGETS})
    get_filename_component(surface "${source}" NAME_WE)
    add_executable(fuzz_${surface} "${source}")
    target_link_libraries(fuzz_${surface} PRIVATE rovendal_fuzz_machine)
    target_link_options(fuzz_${surface} PRIVATE -fsanitize=fuzzer)
endforeach()
