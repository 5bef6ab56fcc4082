// SPDX-License-Identifier: MIT
// Keystore files from outside this program, on one line, for the tests that read them.
#pragma once

#include <string>
#include <string_view>

namespace orlim::test {

// The Web3 Secret Storage Definition's PBKDF2 test vector (ethereum.org, "Web3 secret storage
// definition"), and the key it holds under the password "testpassword".
inline const std::string kWeb3Pbkdf2Keystore =
    R"({"crypto":{"cipher":"aes-128-ctr","cipherparams":{"iv":"6087dab2f9fdbbfaddc31a909735c1e6"},)"
    R"("ciphertext":"5318b4d5bcd28de64ee5559e671353e16f075ecae9f99c7a79a38af5f869aa46","kdf":"pbkdf2",)"
    R"("kdfparams":{"c":262144,"dklen":32,"prf":"hmac-sha256",)"
    R"("salt":"ae3cd4e7013836a3df6bd7241b12db061dbe2c6785853cce422d148a624ce0bd"},)"
    R"("mac":"517ead924a9d0dc3124507e3393d175ce3ff7c1e96529c6c555ce9e51205e9b2"},)"
    R"("id":"3198bc9c-6672-5ab3-d995-4942343ae5b6","version":3})";
inline constexpr std::string_view kWeb3KeystorePassword = "testpassword";
inline constexpr std::string_view kWeb3KeystoreKey = "7a28b5ba57c53603b0b07b56bba752f7784bf506fa95edc395f5cf6c7514fe9d";

// A wallet as ethers writes it by default (ethers 6.17.0 from npm, made once:
// HDNodeWallet.fromPhrase("abandon abandon … abandon about").encryptSync("a passphrase")):
// scrypt n 2^17, and its own "x-ethers" fields, which make it the longest keystore line known
// here (781 bytes). The key is BIP39's all-"abandon" phrase at m/44'/60'/0'/0/0, as wallets'
// tests widely list it.
inline const std::string kEthersWalletKeystore =
    R"({"address":"9858effd232b4033e47d90003d41ec34ecaeda94","id":"e8cf62fa-a107-435b-a7ba-7295c4c9ef1f",)"
    R"("version":3,"Crypto":{"cipher":"aes-128-ctr",)"
    R"("cipherparams":{"iv":"9e12224cafa3efe417d0ca6b21496e08"},)"
    R"("ciphertext":"75daf058d26a8fcc59224e1c2d8f78373b0a332eb41f78057dddbf0f9dd16403","kdf":"scrypt",)"
    R"("kdfparams":{"salt":"fb34329deb51d0453c7da4deddcb6615d662c79524d6a56c3c616f9b9c326e47","n":131072,)"
    R"("dklen":32,"p":1,"r":8},"mac":"8e9019468c058f14666114d17079772440e64459edbee77c98953bfd1914cb05"},)"
    R"("x-ethers":{"client":"ethers/6.17.0",)"
    R"("gethFilename":"UTC--2026-12-17T16-19-07.0Z--9858effd232b4033e47d90003d41ec34ecaeda94",)"
    R"("path":"m/44'/60'/0'/0/0","locale":"en","mnemonicCounter":"87cde8098e0fe5094a0e2f9c26414490",)"
    R"("mnemonicCiphertext":"ed60ec8459fd495b0d5add5a8b5f90f2","version":"0.1"}})";
inline constexpr std::string_view kEthersWalletPassphrase = "a passphrase";
inline constexpr std::string_view kEthersWalletKey = "1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727";
inline constexpr std::string_view kEthersWalletAddress = "0x9858EfFD232B4033E47d90003D41EC34EcaEda94";

}  // namespace orlim::test
