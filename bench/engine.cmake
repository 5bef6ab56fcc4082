# SPDX-License-Identifier: MIT
orlim_bench(engine_bench engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE orlim_engine orlim_difficulty Qt6::Core)
