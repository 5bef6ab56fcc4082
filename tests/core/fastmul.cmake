# SPDX-License-Identifier: MIT
orlim_core_test(fastmul_test fastmul_test.cpp)
target_link_libraries(fastmul_test PRIVATE orlim_fastmul orlim_crypto PkgConfig::SECP256K1
                                           OpenSSL::Crypto Threads::Threads)

# The long differential run against libsecp256k1, started by hand (README); not part of ctest.
add_executable(fastmul_soak fastmul_soak.cpp)
target_link_libraries(fastmul_soak PRIVATE orlim_fastmul orlim_crypto PkgConfig::SECP256K1
                                           Threads::Threads)
orlim_strict(fastmul_soak)

# The multiplier's seams, defined for test binaries only: a test can make one kernel wrong on
# purpose. An object library, as nothing but the seams' weak references may need its code.
add_library(orlim_kernel_faults OBJECT kernel_faults.cpp)
target_link_libraries(orlim_kernel_faults PRIVATE orlim_fastmul)
orlim_strict(orlim_kernel_faults)
target_link_libraries(fastmul_test PRIVATE orlim_kernel_faults)
