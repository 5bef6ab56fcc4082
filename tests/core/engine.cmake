orlim_core_test(engine_test engine_test.cpp)
target_link_libraries(engine_test PRIVATE orlim_engine Qt6::Core)
orlim_core_test(results_test results_test.cpp)
target_link_libraries(results_test PRIVATE orlim_engine Qt6::Core)
