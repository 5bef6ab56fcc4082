// SPDX-License-Identifier: MIT
#include "core/crypto/generators.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <secp256k1.h>

#include "core/crypto/encoding.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {

// Turns 32-byte private keys into public points, address payloads and printable text for each
// network. A key is drawn or supplied, publicKey multiplies it out to a point, and resultOf
// combines the point's address payload with the key; the per-network generator classes and the
// free functions all end there. What differs between networks is read from networkInfo. The
// secp256k1 context and Keccak object live in one ThreadCrypto per thread, so no locking is needed
// here.
struct ContextDeleter {
    void operator()(secp256k1_context* c) const noexcept { secp256k1_context_destroy(c); }
};

/**
 * Everything a thread needs to derive keys, made on the thread's first use and kept until it
 * ends: workers share nothing, and a context or hash object is never set up twice.
 */
struct ThreadCrypto {
    std::unique_ptr<secp256k1_context, ContextDeleter> secp;
    Keccak256 keccak;

    // If either step throws, the members already built are destroyed and the thread_local stays
    // uninitialized, so the thread's next call to threadCrypto() tries again.
    ThreadCrypto() : secp(secp256k1_context_create(SECP256K1_CONTEXT_NONE)) {
        if (!secp) throw std::runtime_error("secp256k1_context_create failed");
        // Blinding of the multiplication; randomized once, as libsecp256k1's examples do.
        Secret<std::array<std::uint8_t, 32>> seed;
        fillRandom(seed);
        const int ok = secp256k1_context_randomize(secp.get(), seed.data());
        if (!ok) throw std::runtime_error("secp256k1_context_randomize failed");
    }
};

// The reference is to the calling thread's own object: it must not be passed to another thread or
// kept beyond this one's end.
ThreadCrypto& threadCrypto() {
    thread_local ThreadCrypto tc;
    return tc;
}

/** The last 20 bytes of Keccak-256 of X ‖ Y. */
std::array<std::uint8_t, 20> ethAddressBytes(Keccak256& keccak, const UncompressedPoint& point) {
    // Starts at 1 to skip the point's format byte; X and Y are the 64 bytes after it.
    const Digest32 h = keccak(std::span(point).subspan<1, 64>());
    std::array<std::uint8_t, 20> a{};
    std::memcpy(a.data(), h.data() + 12, 20);
    return a;
}

/** The 20 bytes the network's address carries. */
std::array<std::uint8_t, 20> addressBytes(ThreadCrypto& tc, AddressHash hash, const UncompressedPoint& point) {
    switch (hash) {
    case AddressHash::hash160OfCompressed: {
        std::array<std::uint8_t, 33> compressed{};
        // Compressed form keeps X and only the parity of Y, whose lowest byte is point[64]: 0x02
        // for even, 0x03 for odd. A last byte of 0x1f gives 0x03.
        compressed[0] = static_cast<std::uint8_t>(0x02 | (point[64] & 1));
        std::memcpy(compressed.data() + 1, point.data() + 1, 32);
        return hash160(compressed);
    }
    case AddressHash::keccakOfUncompressed:
        return ethAddressBytes(tc.keccak, point);
    }
    throw std::invalid_argument("unknown address hash");
}

}  // namespace

std::array<std::uint8_t, 20> addressPayload(Network network, const UncompressedPoint& point) {
    return addressBytes(threadCrypto(), networkInfo(network).addressHash, point);
}

// Returns the number of characters written to out, with no terminator. checksumCase matters only
// for the hexadecimal form.
std::size_t addressText(Network network, std::span<const std::uint8_t, 20> payload,
                        std::span<char, GeneratorResult::kMaxAddress> out, bool checksumCase) {
    const NetworkInfo& info = networkInfo(network);
    switch (info.addressText) {
    case AddressText::base58Check: {
        std::array<std::uint8_t, 21> versioned{};
        versioned[0] = info.versionByte;
        std::memcpy(versioned.data() + 1, payload.data(), payload.size());
        char text[64];
        // 21 bytes and a 4-byte checksum can take at most 50 characters by the encoder's bound of
        // two per byte, so text is large enough. The real length is known only afterwards, hence
        // the test before copying to out.
        const std::size_t len = base58CheckEncode(versioned, text);
        if (len > out.size()) throw std::length_error("address longer than its buffer");
        std::memcpy(out.data(), text, len);
        return len;
    }
    case AddressText::eip55Hex:
        out[0] = '0';
        out[1] = 'x';
        if (checksumCase)
            eip55Encode(threadCrypto().keccak, payload, out.data() + 2);
        else
            hexEncode(payload, out.data() + 2);
        // "0x" and 40 digits.
        return 42;
    case AddressText::bech32: {
        // Room for an hrp of up to 16 characters: more than any network has.
        char text[16 + 1 + 1 + 32 + 6];
        // Must come before the encoding, because segwitAddressEncode is not told the buffer's
        // size. The 20-byte payload makes exactly 32 five-bit values, so an hrp of two characters
        // gives 2 + 1 + 1 + 32 + 6 = 42.
        if (info.hrp.size() > 16) throw std::length_error("address longer than its buffer");
        // versionByte serves as the witness version here, whereas the Base58Check case puts it in
        // front of the payload.
        const std::size_t len = segwitAddressEncode(info.hrp, info.versionByte, payload, text);
        if (len > out.size()) throw std::length_error("address longer than its buffer");
        std::memcpy(out.data(), text, len);
        return len;
    }
    }
    throw std::invalid_argument("unknown address text");
}

namespace {

// Result is anything that can be built from a GeneratorResult, itself included. The address comes
// from point alone and key is passed on beside it, so the caller must supply a pair that belongs
// together.
template <class Result>
Result resultOf(Network network, std::span<const std::uint8_t, 32> key, const UncompressedPoint& point) {
    return Result{GeneratorResult(addressPayload(network, point), key, network)};
}

// drawPrivateKey returns only a key in range, which is what publicKey needs in order not to throw.
template <class Result>
Result generateFor(Network network) {
    PrivateKey key;
    drawPrivateKey(key);
    return resultOf<Result>(network, key, publicKey(key));
}

}  // namespace

PrivateKeyText keyText(Network network, std::span<const std::uint8_t, 32> key) {
    PrivateKeyText t;
    switch (networkInfo(network).keyText) {
    case KeyText::compressedWif: {
        // Version byte, 32 key bytes and the compression marker: 34 bytes, 38 with the checksum
        // base58CheckEncode adds.
        Secret<std::array<std::uint8_t, 34>> wif;
        wif[0] = networkInfo(network).wifVersion;
        std::memcpy(wif.data() + 1, key.data(), 32);
        wif[33] = 0x01;  // the public key is used compressed
        t.length_ = static_cast<std::uint8_t>(base58CheckEncode(wif, t.text_.data()));
        return t;
    }
    case KeyText::hex:
        hexEncode(key, t.text_.data());
        // Bare digits, without the "0x" that addressText puts before an address.
        t.length_ = 64;
        return t;
    }
    throw std::invalid_argument("unknown key text");
}

// True for 1 to n - 1, where n is the order of the curve's group.
bool isValidPrivateKey(std::span<const std::uint8_t, 32> key) noexcept {
    // A context-free check: libsecp256k1 only compares the scalar with 0 and n here.
    return secp256k1_ec_seckey_verify(secp256k1_context_static, key.data()) == 1;
}

// Draws again when a value is out of range instead of reducing it modulo n, which would favour
// some keys. n is so close to 2^256 that a second draw practically never happens.
void drawPrivateKey(std::array<std::uint8_t, 32>& key) {
    do {
        fillRandom(key);
    } while (!isValidPrivateKey(key));
}

// Throws if the key is 0 or not below n. The curve multiplication happens here, which is why the
// fromPoint functions take a point the caller already has.
UncompressedPoint publicKey(std::span<const std::uint8_t, 32> key) {
    ThreadCrypto& tc = threadCrypto();
    secp256k1_pubkey pub;
    if (!secp256k1_ec_pubkey_create(tc.secp.get(), &pub, key.data()))
        throw std::runtime_error("secp256k1_ec_pubkey_create refused the key");
    UncompressedPoint out{};
    // In and out: the buffer's capacity on the way in, the bytes written on return. Anything other
    // than the full point is treated as a failure.
    std::size_t len = out.size();
    if (!secp256k1_ec_pubkey_serialize(tc.secp.get(), out.data(), &len, &pub,
                                       SECP256K1_EC_UNCOMPRESSED) ||
        len != out.size())
        throw std::runtime_error("secp256k1_ec_pubkey_serialize failed");
    return out;
}

BtcGeneratorResult BtcGenerator::generate() { return generateFor<BtcGeneratorResult>(Network::btc); }
BtcGeneratorResult BtcGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
// Skips the multiplication, and does not check that point is the key's.
BtcGeneratorResult BtcGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                           const UncompressedPoint& point) {
    return resultOf<BtcGeneratorResult>(Network::btc, key, point);
}

EthGeneratorResult EthGenerator::generate() { return generateFor<EthGeneratorResult>(Network::eth); }
EthGeneratorResult EthGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
EthGeneratorResult EthGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                           const UncompressedPoint& point) {
    return resultOf<EthGeneratorResult>(Network::eth, key, point);
}

TronGeneratorResult TronGenerator::generate() { return generateFor<TronGeneratorResult>(Network::tron); }
TronGeneratorResult TronGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
TronGeneratorResult TronGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                             const UncompressedPoint& point) {
    return resultOf<TronGeneratorResult>(Network::tron, key, point);
}

// Same path as the classes above, for a network known only at run time; the result is the common
// GeneratorResult.
GeneratorResult generate(Network network) { return generateFor<GeneratorResult>(network); }

GeneratorResult derive(Network network, std::span<const std::uint8_t, 32> key) {
    return fromPoint(network, key, publicKey(key));
}

GeneratorResult fromPoint(Network network, std::span<const std::uint8_t, 32> key,
                          const UncompressedPoint& point) {
    return resultOf<GeneratorResult>(network, key, point);
}

}  // namespace orlim::crypto
