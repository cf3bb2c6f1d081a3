# Native build: the same logic linked with the simulated Windows machine, and the
# tests that run against it.
if(ROVENDAL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

rovendal_logic_target(rovendal_logic)

file(GLOB ROVENDAL_SIM_SOURCES CONFIGURE_DEPENDS tests/sim/*.cpp)
# The simulated machine keeps reparse data as Windows does and reads targets
# from it, and keeps its thread's calls in progress, with the DLL's own code
# (written without <windows.h> for this).
list(APPEND ROVENDAL_SIM_SOURCES src/platform/win32/reparse_path.cpp src/platform/win32/call_slots.cpp)
add_library(rovendal_sim STATIC $<TARGET_OBJECTS:rovendal_logic> ${ROVENDAL_SIM_SOURCES})
target_include_directories(rovendal_sim PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests" "${GEN_DIR}")

find_package(GTest REQUIRED)
enable_testing()

# Every GoogleTest case in one process: each case builds its own simulated
# machine, so none needs a process of its own, and starting one per case under
# the sanitizers costs minutes for what runs in under a second. One case alone:
# build/native/native_tests --gtest_filter='Suite.Case'.
file(GLOB ROVENDAL_NATIVE_TESTS CONFIGURE_DEPENDS tests/native/*.cpp tests/scenarios/*.cpp)
add_executable(native_tests ${ROVENDAL_NATIVE_TESTS})
target_link_libraries(native_tests PRIVATE rovendal_sim GTest::gtest GTest::gtest_main)
add_test(NAME native_tests COMMAND native_tests)

# The build data's checker, against broken copies of the shipped file.
add_test(NAME build_data_checks
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/generators/test_gen_catalogue.py"
            "${CMAKE_SOURCE_DIR}/tools/gen_catalogue.py" "${CMAKE_SOURCE_DIR}/data/catalogue.txt")

# The entry list's generator against broken lists, and the README's export
# table against the list.
add_test(NAME entry_list_checks
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/generators/test_gen_entries.py"
            "${CMAKE_SOURCE_DIR}/tools/gen_entries.py" "${ROVENDAL_ENTRY_LIST}" "${CMAKE_SOURCE_DIR}/README.md")

# Every relative link of the README and docs/ leads to a file of the tree.
add_test(NAME doc_links_checks
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/docs/test_doc_links.py" "${CMAKE_SOURCE_DIR}")

# The WiX 4+ kit, which no compiler here reads, against the WiX 3 kit that
# wixl builds and the Wine tiers install: the same actions, types, data,
# numbers and conditions, and no WiX 3 idiom left in a v4 file.
add_test(NAME wix_forms_checks
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/generators/test_wix_forms.py" "${GEN_DIR}"
            "${CMAKE_SOURCE_DIR}/examples/per_machine.wxs" "${CMAKE_SOURCE_DIR}/examples/per_machine.v4.wxs")
