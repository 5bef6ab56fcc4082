#include "core/crypto/encoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::uint32_t k58Pow5 = 58u * 58u * 58u * 58u * 58u;  // 656,356,768 fits 32 bits
constexpr std::size_t kMaxBase58Input = 64;
}  // namespace

void hexEncode(std::span<const std::uint8_t> bytes, char* out) noexcept {
    for (std::uint8_t b : bytes) {
        *out++ = kHexDigits[b >> 4];
        *out++ = kHexDigits[b & 0x0f];
    }
}

std::string hexEncode(std::span<const std::uint8_t> bytes) {
    std::string s(bytes.size() * 2, '\0');
    hexEncode(bytes, s.data());
    return s;
}

std::optional<SecretBytes> hexDecode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    SecretBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

std::size_t base58Encode(std::span<const std::uint8_t> bytes, char* out) {
    if (bytes.size() > kMaxBase58Input) throw std::length_error("base58Encode: input too long");
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;

    // The number as big-endian 32-bit limbs; repeated division by 58^5 yields five digits a
    // pass instead of one, which is most of the cost of Base58 on 25- and 38-byte inputs.
    std::array<std::uint32_t, kMaxBase58Input / 4 + 1> limbs{};
    const std::size_t n = (bytes.size() + 3) / 4;
    const std::size_t pad = n * 4 - bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t pos = i + pad;
        limbs[pos / 4] |= std::uint32_t{bytes[i]} << (8 * (3 - pos % 4));
    }

    Secret<std::array<char, kMaxBase58Input * 2>> digits;  // least significant first; a WIF's
    std::size_t count = 0;
    std::size_t first = 0;
    while (first < n && limbs[first] == 0) ++first;
    while (first < n) {
        std::uint64_t rem = 0;
        for (std::size_t i = first; i < n; ++i) {
            const std::uint64_t cur = rem << 32 | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(cur / k58Pow5);
            rem = cur % k58Pow5;
        }
        while (first < n && limbs[first] == 0) ++first;
        for (int k = 0; k < 5; ++k) {
            digits[count++] = static_cast<char>(rem % 58);
            rem /= 58;
        }
    }
    while (count > 0 && digits[count - 1] == 0) --count;  // padding digits of the last pass

    std::size_t w = 0;
    for (std::size_t i = 0; i < zeros; ++i) out[w++] = '1';
    for (std::size_t i = count; i-- > 0;) out[w++] = kBase58Alphabet[static_cast<std::size_t>(digits[i])];
    return w;
}

std::string base58Encode(std::span<const std::uint8_t> bytes) {
    std::string s(bytes.size() * 2, '\0');
    s.resize(base58Encode(bytes, s.data()));
    return s;
}

std::optional<SecretBytes> base58Decode(std::string_view text) {
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1') ++ones;
    SecretBytes num;  // little-endian base-256 digits; a WIF's are the key's
    for (std::size_t i = ones; i < text.size(); ++i) {
        const std::size_t v = kBase58Alphabet.find(text[i]);
        if (v == std::string_view::npos) return std::nullopt;
        unsigned carry = static_cast<unsigned>(v);
        for (auto& b : num) {
            carry += 58u * b;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry) {
            num.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    SecretBytes out(ones, 0);
    out.insert(out.end(), num.rbegin(), num.rend());
    return out;
}

std::size_t base58CheckEncode(std::span<const std::uint8_t> payload, char* out) {
    Secret<std::array<std::uint8_t, kMaxBase58Input>> buf;  // the payload may be a key (WIF)
    if (payload.size() + 4 > buf.size()) throw std::length_error("base58CheckEncode: payload too long");
    std::memcpy(buf.data(), payload.data(), payload.size());
    const Digest32 check = sha256d(payload);
    std::memcpy(buf.data() + payload.size(), check.data(), 4);
    return base58Encode(std::span(buf.data(), payload.size() + 4), out);
}

void eip55Encode(Keccak256& keccak, std::span<const std::uint8_t, 20> address, char* out40) {
    hexEncode(address, out40);
    const Digest32 h = keccak(std::span(reinterpret_cast<const std::uint8_t*>(out40), 40));
    // Without branches: the nibbles are random, so a branch per digit would be mispredicted
    // half the time, which costs more than the hash's own bookkeeping.
    for (std::size_t i = 0; i < 20; ++i) {
        const unsigned byte = h[i];
        for (std::size_t half = 0; half < 2; ++half) {
            const unsigned nibble = half == 0 ? byte >> 4 : byte & 0x0f;
            char& c = out40[2 * i + half];
            const unsigned letter = static_cast<unsigned>(c >= 'a');
            // 0x20 turns a lower-case letter upper; only letters whose nibble is ≥ 8 change.
            c = static_cast<char>(c ^ static_cast<char>(((nibble >> 3) & letter) << 5));
        }
    }
}

}  // namespace orlim::crypto
