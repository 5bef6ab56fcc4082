# SPDX-License-Identifier: MIT
# Tests of the difficulty model.
orlim_core_test(difficulty_test difficulty_test.cpp)
target_link_libraries(difficulty_test PRIVATE orlim_difficulty orlim_crypto)
orlim_core_test(speed_meter_test speed_meter_test.cpp)
target_link_libraries(speed_meter_test PRIVATE orlim_difficulty)
