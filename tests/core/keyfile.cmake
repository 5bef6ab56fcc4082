# SPDX-License-Identifier: MIT
orlim_core_test(key_encryption_test key_encryption_test.cpp)
target_link_libraries(key_encryption_test PRIVATE orlim_keyfile Qt6::Core)
orlim_core_test(cli_decrypt_test cli_decrypt_test.cpp)
add_dependencies(cli_decrypt_test orlim-cli)
orlim_core_test(cli_search_encrypt_test cli_search_encrypt_test.cpp)
add_dependencies(cli_search_encrypt_test orlim-cli)
