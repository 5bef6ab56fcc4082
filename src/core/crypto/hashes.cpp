#include "core/crypto/hashes.h"

#include <stdexcept>

#include <crypto++/keccak.h>
#include <openssl/evp.h>

namespace orlim::crypto {

namespace {
struct MdDeleter {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

std::unique_ptr<EVP_MD, MdDeleter> fetch(const char* name) {
    std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md) throw std::runtime_error(std::string("OpenSSL has no ") + name);
    return md;
}
}  // namespace

struct OpenSslHashes::Impl {
    // Fetching once avoids the provider look-up that EVP_sha256() would repeat on every init.
    std::unique_ptr<EVP_MD, MdDeleter> sha256 = fetch("SHA256");
    std::unique_ptr<EVP_MD, MdDeleter> ripemd160 = fetch("RIPEMD160");
    std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx{EVP_MD_CTX_new()};

    template <std::size_t N>
    std::array<std::uint8_t, N> digest(const EVP_MD* md, std::span<const std::uint8_t> data) {
        std::array<std::uint8_t, N> out{};
        unsigned int len = 0;
        if (!ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != N)
            throw std::runtime_error("OpenSSL digest failed");
        return out;
    }
};

OpenSslHashes::OpenSslHashes() : impl_(std::make_unique<Impl>()) {}
OpenSslHashes::~OpenSslHashes() = default;

Digest32 OpenSslHashes::sha256(std::span<const std::uint8_t> data) {
    return impl_->digest<32>(impl_->sha256.get(), data);
}
Digest20 OpenSslHashes::ripemd160(std::span<const std::uint8_t> data) {
    return impl_->digest<20>(impl_->ripemd160.get(), data);
}
Digest20 OpenSslHashes::hash160(std::span<const std::uint8_t> data) {
    const Digest32 inner = sha256(data);
    return ripemd160(inner);
}
Digest32 OpenSslHashes::sha256d(std::span<const std::uint8_t> data) {
    const Digest32 inner = sha256(data);
    return sha256(inner);
}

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
