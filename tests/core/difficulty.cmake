# Tests of the difficulty model.
orlim_core_test(difficulty_test difficulty_test.cpp)
target_link_libraries(difficulty_test PRIVATE orlim_difficulty orlim_crypto)
