# SPDX-License-Identifier: MIT
# Tests of the window's C++ pieces that need no QML: the QR code drawing and the export file.
add_executable(qr_test qr_test.cpp)
target_link_libraries(qr_test PRIVATE orlim_ui GTest::gtest GTest::gmock orlim_crypto)
target_compile_definitions(qr_test PRIVATE ORLIM_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
target_include_directories(qr_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/core)
orlim_strict(qr_test)
gtest_discover_tests(qr_test DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS ui ENVIRONMENT QT_QPA_PLATFORM=offscreen)

add_executable(tsv_export_test tsv_export_test.cpp)
target_link_libraries(tsv_export_test PRIVATE orlim_ui GTest::gtest GTest::gmock orlim_crypto)
orlim_strict(tsv_export_test)
gtest_discover_tests(tsv_export_test DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS ui ENVIRONMENT QT_QPA_PLATFORM=offscreen)
