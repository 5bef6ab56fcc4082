# The OpenCL device search. Each binary compiles the kernel once; pocl is the device CI has.
orlim_core_test(device_test device_test.cpp)
target_link_libraries(device_test PRIVATE orlim_device orlim_crypto)
