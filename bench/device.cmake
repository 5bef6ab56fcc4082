# SPDX-License-Identifier: MIT
orlim_bench(device_bench device_bench.cpp)
target_link_libraries(device_bench PRIVATE orlim_device orlim_engine orlim_crypto)
