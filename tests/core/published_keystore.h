// The Web3 Secret Storage Definition's PBKDF2 test vector (ethereum.org, "Web3 secret storage
// definition"), on one line, and the key it holds under the password "testpassword".
#pragma once

#include <string>
#include <string_view>

namespace orlim::test {

inline const std::string kWeb3Pbkdf2Keystore =
    R"({"crypto":{"cipher":"aes-128-ctr","cipherparams":{"iv":"6087dab2f9fdbbfaddc31a909735c1e6"},)"
    R"("ciphertext":"5318b4d5bcd28de64ee5559e671353e16f075ecae9f99c7a79a38af5f869aa46","kdf":"pbkdf2",)"
    R"("kdfparams":{"c":262144,"dklen":32,"prf":"hmac-sha256",)"
    R"("salt":"ae3cd4e7013836a3df6bd7241b12db061dbe2c6785853cce422d148a624ce0bd"},)"
    R"("mac":"517ead924a9d0dc3124507e3393d175ce3ff7c1e96529c6c555ce9e51205e9b2"},)"
    R"("id":"3198bc9c-6672-5ab3-d995-4942343ae5b6","version":3})";
inline constexpr std::string_view kWeb3KeystorePassword = "testpassword";
inline constexpr std::string_view kWeb3KeystoreKey = "7a28b5ba57c53603b0b07b56bba752f7784bf506fa95edc395f5cf6c7514fe9d";

}  // namespace orlim::test
