// SPDX-License-Identifier: MIT
#include "core/crypto/split_key.h"

#include <cstring>

#include <secp256k1.h>

#include "core/crypto/encoding.h"

namespace orlim::crypto {

namespace {

// Parsing, serialising and tweaking need no precomputed tables and no blinding: the static
// context serves them on any thread. Nothing here multiplies a secret by G.
const secp256k1_context* context() { return secp256k1_context_static; }

UncompressedPoint serialized(const secp256k1_pubkey& pub) {
    UncompressedPoint out{};
    std::size_t len = out.size();
    (void)secp256k1_ec_pubkey_serialize(context(), out.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

bool parsed(const UncompressedPoint& point, secp256k1_pubkey& pub) {
    return secp256k1_ec_pubkey_parse(context(), &pub, point.data(), point.size()) == 1;
}

}  // namespace

std::optional<UncompressedPoint> parsePublicKey(std::string_view hex) {
    if (hex.size() != 66 && hex.size() != 130) return std::nullopt;
    const auto bytes = hexDecode(hex);
    if (!bytes) return std::nullopt;
    // Hybrid encodings (06, 07) are a relic that libsecp256k1 accepts; a key from a tool of
    // today is never written that way, so they are refused with the rest.
    const std::uint8_t tag = (*bytes)[0];
    if (hex.size() == 66 ? (tag != 0x02 && tag != 0x03) : tag != 0x04) return std::nullopt;
    secp256k1_pubkey pub;
    if (!secp256k1_ec_pubkey_parse(context(), &pub, bytes->data(), bytes->size())) return std::nullopt;
    return serialized(pub);
}

std::string compressedHex(const UncompressedPoint& point) {
    std::array<std::uint8_t, 33> compressed{};
    compressed[0] = static_cast<std::uint8_t>(0x02 | (point[64] & 1));
    std::memcpy(compressed.data() + 1, point.data() + 1, 32);
    return hexEncode(compressed);
}

std::optional<UncompressedPoint> tweakedPublicKey(const UncompressedPoint& p, std::span<const std::uint8_t, 32> s) {
    secp256k1_pubkey pub;
    if (!parsed(p, pub) || !isValidPrivateKey(s) || !secp256k1_ec_pubkey_tweak_add(context(), &pub, s.data()))
        return std::nullopt;
    return serialized(pub);
}

bool splitKeyRederivesTo(Network network, const UncompressedPoint& p, std::string_view address,
                         std::span<const std::uint8_t, 32> s) {
    const auto q = tweakedPublicKey(p, s);
    if (!q) return false;
    std::array<char, GeneratorResult::kMaxAddress> text;
    const std::size_t n = addressText(network, addressPayload(network, *q), text);
    return address == std::string_view(text.data(), n);
}

bool combineKeys(std::span<const std::uint8_t, 32> d, std::span<const std::uint8_t, 32> s, PrivateKey& out) {
    std::memcpy(out.data(), d.data(), out.size());
    if (isValidPrivateKey(d) && isValidPrivateKey(s) &&
        secp256k1_ec_seckey_tweak_add(context(), out.data(), s.data()) == 1)
        return true;
    secureWipe(std::span(out));
    return false;
}

}  // namespace orlim::crypto
