# SPDX-License-Identifier: MIT
# The real window, loaded headless and driven through its own controls.
add_executable(window_test window_test.cpp window_harness.h)
target_link_libraries(window_test PRIVATE orlim_ui orlim_uiplugin Qt6::Test GTest::gtest orlim_crypto orlim_fastmul
                                          orlim_kernel_faults orlim_device)
target_include_directories(window_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/core)
# The About box must name the version project() sets.
target_compile_definitions(window_test PRIVATE ORLIM_PROJECT_VERSION="${PROJECT_VERSION}")
orlim_strict(window_test)
gtest_discover_tests(window_test DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS ui ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
# The split-key tests combine what orlim-cli search prints, as a user's searchers would.
target_compile_definitions(window_test PRIVATE ORLIM_CLI="$<TARGET_FILE:orlim-cli>" ORLIM_TEST_DATA="${ORLIM_TEST_DATA}")
add_dependencies(window_test orlim-cli)
