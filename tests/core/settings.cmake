# SPDX-License-Identifier: MIT
orlim_core_test(settings_test settings_test.cpp)
target_link_libraries(settings_test PRIVATE orlim_settings)
