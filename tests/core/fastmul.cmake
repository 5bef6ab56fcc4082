orlim_core_test(fastmul_test fastmul_test.cpp)
target_link_libraries(fastmul_test PRIVATE orlim_fastmul orlim_crypto PkgConfig::SECP256K1
                                           OpenSSL::Crypto Threads::Threads)

# The long differential run against libsecp256k1, started by hand (README); not part of ctest.
add_executable(fastmul_soak fastmul_soak.cpp)
target_link_libraries(fastmul_soak PRIVATE orlim_fastmul orlim_crypto PkgConfig::SECP256K1
                                           Threads::Threads)
orlim_strict(fastmul_soak)
