# SPDX-License-Identifier: MIT
orlim_core_test(state_test state_test.cpp)
target_link_libraries(state_test PRIVATE orlim_state Qt6::Core)
