// SPDX-License-Identifier: MIT
// OpenSSL 3 marks its per-algorithm calls deprecated in favour of EVP, whose set-up per digest
// costs about as much as hashing the 33 bytes of a public key. These calls are still part of
// libcrypto and run the same assembly (SHA-NI where present); asking for the 1.1.1 interface
// keeps them without warnings.
#define OPENSSL_API_COMPAT 10101
#include "core/crypto/hashes.h"

#include <crypto++/keccak.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

namespace orlim::crypto {

Digest32 sha256(std::span<const std::uint8_t> data) noexcept {
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, data.data(), data.size());
    Digest32 out;
    SHA256_Final(out.data(), &ctx);  // also cleanses the context
    return out;
}

Digest20 ripemd160(std::span<const std::uint8_t> data) noexcept {
    RIPEMD160_CTX ctx;
    RIPEMD160_Init(&ctx);
    RIPEMD160_Update(&ctx, data.data(), data.size());
    Digest20 out;
    RIPEMD160_Final(out.data(), &ctx);
    return out;
}

Digest20 hash160(std::span<const std::uint8_t> data) noexcept { return ripemd160(sha256(data)); }

Digest32 sha256d(std::span<const std::uint8_t> data) noexcept { return sha256(sha256(data)); }

struct Keccak256::Impl {
    CryptoPP::Keccak_256 keccak;
};

Keccak256::Keccak256() : impl_(std::make_unique<Impl>()) {}
Keccak256::~Keccak256() = default;

Digest32 Keccak256::operator()(std::span<const std::uint8_t> data) {
    Digest32 out{};
    impl_->keccak.Update(data.data(), data.size());
    impl_->keccak.TruncatedFinal(out.data(), out.size());  // also resets for the next call
    return out;
}

}  // namespace orlim::crypto
