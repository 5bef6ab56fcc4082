# SPDX-License-Identifier: MIT
orlim_bench(crypto_bench crypto_bench.cpp)
target_link_libraries(crypto_bench PRIVATE orlim_crypto orlim_keyfile)
