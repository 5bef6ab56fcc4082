# SPDX-License-Identifier: MIT
orlim_core_test(engine_test engine_test.cpp)
target_link_libraries(engine_test PRIVATE orlim_engine Qt6::Core)
orlim_core_test(results_test results_test.cpp)
target_link_libraries(results_test PRIVATE orlim_engine Qt6::Core)
# A clock that runs fast, preloaded into orlim-cli to try limits of weeks in seconds. It is not
# built with the sanitizers: it only forwards to the real clock.
add_library(orlim_fast_clock MODULE fast_clock.cpp)
set_property(TARGET orlim_fast_clock PROPERTY COMPILE_OPTIONS "")
set_property(TARGET orlim_fast_clock PROPERTY LINK_OPTIONS "")
target_link_libraries(orlim_fast_clock PRIVATE ${CMAKE_DL_LIBS})
# orlim-cli built again with the multiplier's seams defined, so that ORLIM_TEST_KERNEL_FAULTS can
# make a kernel wrong in it; the program itself has no such way.
get_target_property(cli_sources orlim-cli SOURCES)
get_target_property(cli_dir orlim-cli SOURCE_DIR)
get_target_property(cli_libraries orlim-cli LINK_LIBRARIES)
list(TRANSFORM cli_sources PREPEND ${cli_dir}/)
add_executable(orlim_cli_with_kernel_faults ${cli_sources})
target_link_libraries(orlim_cli_with_kernel_faults PRIVATE ${cli_libraries} orlim_kernel_faults)
orlim_strict(orlim_cli_with_kernel_faults)

orlim_core_test(cli_search_test cli_search_test.cpp)
target_link_libraries(cli_search_test PRIVATE orlim_crypto orlim_fastmul Qt6::Core)
target_compile_definitions(cli_search_test PRIVATE ORLIM_FAST_CLOCK="$<TARGET_FILE:orlim_fast_clock>"
                           ORLIM_CLI_WITH_KERNEL_FAULTS="$<TARGET_FILE:orlim_cli_with_kernel_faults>")
add_dependencies(cli_search_test orlim-cli orlim_fast_clock orlim_cli_with_kernel_faults)
orlim_core_test(key_producers_test key_producers_test.cpp)
target_link_libraries(key_producers_test PRIVATE orlim_engine orlim_fastmul orlim_kernel_faults)
orlim_core_test(cli_split_key_test cli_split_key_test.cpp)
target_link_libraries(cli_split_key_test PRIVATE orlim_crypto orlim_device Qt6::Core)
add_dependencies(cli_split_key_test orlim-cli)
# orlim-cli as ORLIM_WITH_MPI=OFF builds it, beside the real one when that has MPI, so that the
# build without MPI is tried wherever the tests run.
if(ORLIM_WITH_MPI)
  set(without_mpi_sources ${cli_sources})
  list(FILTER without_mpi_sources EXCLUDE REGEX "/cluster\\.cpp$")
  set(without_mpi_libraries ${cli_libraries})
  list(REMOVE_ITEM without_mpi_libraries MPI::MPI_CXX)
  add_executable(orlim_cli_without_mpi ${without_mpi_sources} ${cli_dir}/cluster_without_mpi.cpp)
  target_link_libraries(orlim_cli_without_mpi PRIVATE ${without_mpi_libraries})
  orlim_strict(orlim_cli_without_mpi)
  add_dependencies(cli_split_key_test orlim_cli_without_mpi)
  set(cli_without_mpi $<TARGET_FILE:orlim_cli_without_mpi>)
else()
  set(cli_without_mpi $<TARGET_FILE:orlim-cli>)
endif()
target_compile_definitions(cli_split_key_test PRIVATE ORLIM_CLI_WITHOUT_MPI="${cli_without_mpi}")
