# SPDX-License-Identifier: MIT
# The OpenCL device search. Each binary compiles the kernel once; pocl is the device CI has.
orlim_core_test(device_test device_test.cpp)
target_link_libraries(device_test PRIVATE orlim_device orlim_crypto)
target_link_libraries(device_test PRIVATE orlim_engine Qt6::Core)
add_dependencies(device_test orlim-cli)
orlim_core_test(device_fault_test device_fault_test.cpp)
target_link_libraries(device_fault_test PRIVATE orlim_device orlim_engine Qt6::Core)
# orlim-cli built again with the device seam defined, so that a test can make the device fail
# in the middle of a search; the program itself has no such way.
add_executable(orlim_cli_with_device_faults ${cli_sources} device_faults_cli.cpp)
target_link_libraries(orlim_cli_with_device_faults PRIVATE ${cli_libraries})
target_include_directories(orlim_cli_with_device_faults PRIVATE ${PROJECT_SOURCE_DIR}/src)
orlim_strict(orlim_cli_with_device_faults)
target_compile_definitions(device_test PRIVATE
                           ORLIM_CLI_WITH_DEVICE_FAULTS="$<TARGET_FILE:orlim_cli_with_device_faults>")
add_dependencies(device_test orlim_cli_with_device_faults)
# The long differential run on a device, run by hand: device_soak [count] [device].
add_executable(device_soak device_soak.cpp)
target_link_libraries(device_soak PRIVATE orlim_device orlim_crypto)
orlim_strict(device_soak)
