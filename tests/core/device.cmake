# SPDX-License-Identifier: MIT
# The OpenCL device search. Each binary compiles the kernel once; pocl is the device CI has.
orlim_core_test(device_test device_test.cpp)
target_link_libraries(device_test PRIVATE orlim_device orlim_crypto)
target_link_libraries(device_test PRIVATE orlim_engine Qt6::Core)
add_dependencies(device_test orlim-cli)
orlim_core_test(device_fault_test device_fault_test.cpp)
target_link_libraries(device_fault_test PRIVATE orlim_device orlim_engine Qt6::Core)
