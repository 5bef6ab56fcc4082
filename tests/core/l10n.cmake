orlim_core_test(l10n_test l10n_test.cpp)
target_link_libraries(l10n_test PRIVATE orlim_l10n)
