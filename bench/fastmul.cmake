# SPDX-License-Identifier: MIT
orlim_bench(fastmul_bench fastmul_bench.cpp)
target_link_libraries(fastmul_bench PRIVATE orlim_fastmul orlim_crypto PkgConfig::SECP256K1)
