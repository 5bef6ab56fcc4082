# SPDX-License-Identifier: MIT
orlim_core_test(l10n_test l10n_test.cpp)
target_link_libraries(l10n_test PRIVATE orlim_l10n)
target_compile_definitions(l10n_test PRIVATE ORLIM_MESSAGES_TABLE="${PROJECT_SOURCE_DIR}/src/l10n/messages.tsv")
