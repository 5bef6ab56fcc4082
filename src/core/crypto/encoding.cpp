// SPDX-License-Identifier: MIT
#include "core/crypto/encoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {
// Converts between bytes and text in hexadecimal, Base58, Base58Check, EIP-55 and Bech32. Encoders
// with a char pointer write into the caller's buffer without a terminator and return the length
// where it varies; the string overloads size a buffer for the worst case, call them and trim if
// needed. Decoders return nullopt for malformed text. The layers stack: base58CheckEncode appends
// a checksum and calls base58Encode, eip55Encode recases hexEncode's output, and the segwit
// functions regroup bits around the Bech32 pair. No state outlives a call here except inside the
// Keccak256 object the caller lends to eip55Encode.
constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::uint32_t k58Pow5 = 58u * 58u * 58u * 58u * 58u;  // 656,356,768 fits 32 bits
// Sizes the fixed buffers below: 17 limbs, 128 digits, and the 64 bytes in which base58CheckEncode
// joins payload and checksum.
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
    // An even length also keeps text[2 * i + 1] in range. Empty text passes and gives an empty
    // result, not nullopt.
    if (text.size() % 2 != 0) return std::nullopt;
    SecretBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        // Tested before the shift, because -1 from hexValue would otherwise be merged into a
        // plausible byte.
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

// Leading zero bytes add nothing to the number's value, so they are counted apart and written as
// "1"s. Bytes 00 01 give zeros = 1 and a single limb of 1; the one pass yields the digits
// 1,0,0,0,0, trimmed to 1, and the text is "12".
std::size_t base58Encode(std::span<const std::uint8_t> bytes, char* out) {
    if (bytes.size() > kMaxBase58Input) throw std::length_error("base58Encode: input too long");
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;

    // The number as big-endian 32-bit limbs; repeated division by 58^5 yields five digits a
    // pass instead of one, which is most of the cost of Base58 on 25- and 38-byte inputs.
    std::array<std::uint32_t, kMaxBase58Input / 4 + 1> limbs{};
    const std::size_t n = (bytes.size() + 3) / 4;
    // Shifts the bytes right so that the last one lands in the low byte of the last limb. For 25
    // bytes n is 7 and pad is 3, so the first byte is alone in the low byte of limb 0.
    const std::size_t pad = n * 4 - bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t pos = i + pad;
        limbs[pos / 4] |= std::uint32_t{bytes[i]} << (8 * (3 - pos % 4));
    }

    Secret<std::array<char, kMaxBase58Input * 2>> digits;  // least significant first; a WIF's
    std::size_t count = 0;
    std::size_t first = 0;
    while (first < n && limbs[first] == 0) ++first;
    // One long division per pass, in place. first moves past limbs that have become zero, so
    // passes get shorter, and the loop ends when the quotient is zero. An input of zero bytes
    // alone never enters it.
    while (first < n) {
        std::uint64_t rem = 0;
        for (std::size_t i = first; i < n; ++i) {
            // rem is below 58^5, which is below 2^30, so cur fits 64 bits and the quotient fits
            // back into a 32-bit limb.
            const std::uint64_t cur = rem << 32 | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(cur / k58Pow5);
            rem = cur % k58Pow5;
        }
        while (first < n && limbs[first] == 0) ++first;
        // Splits the remainder into exactly five digits. Zeros must be kept in the middle of the
        // number; only those above the top digit are trimmed afterwards, since they would print as
        // extra "1"s.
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
    // A byte needs about 1.37 Base58 digits, so two characters per byte is always enough; the
    // resize cuts the rest.
    std::string s(bytes.size() * 2, '\0');
    s.resize(base58Encode(bytes, s.data()));
    return s;
}

// For each character the number so far is multiplied by 58 and the digit added, which undoes
// base58Encode. "12" has one leading "1" and then the digit 1, giving bytes 00 01. A Base58Check
// text comes back with its four checksum bytes still attached and not verified.
std::optional<SecretBytes> base58Decode(std::string_view text) {
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1') ++ones;
    SecretBytes num;  // little-endian base-256 digits; a WIF's are the key's
    for (std::size_t i = ones; i < text.size(); ++i) {
        const std::size_t v = kBase58Alphabet.find(text[i]);
        if (v == std::string_view::npos) return std::nullopt;
        unsigned carry = static_cast<unsigned>(v);
        for (auto& b : num) {
            // carry is at most 57 on entry, so the sum is at most 58 × 255 + 57 = 14847, and
            // shifting by 8 leaves at most 57 again.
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
    // num holds the lowest byte first, so it is appended in reverse after the zero bytes.
    out.insert(out.end(), num.rbegin(), num.rend());
    return out;
}

std::size_t base58CheckEncode(std::span<const std::uint8_t> payload, char* out) {
    Secret<std::array<std::uint8_t, kMaxBase58Input>> buf;  // the payload may be a key (WIF)
    // The four checksum bytes must fit as well, which limits the payload to 60 bytes; checked
    // before the copy into buf.
    if (payload.size() + 4 > buf.size()) throw std::length_error("base58CheckEncode: payload too long");
    std::memcpy(buf.data(), payload.data(), payload.size());
    const Digest32 check = sha256d(payload);
    std::memcpy(buf.data() + payload.size(), check.data(), 4);
    return base58Encode(std::span(buf.data(), payload.size() + 4), out);
}

void eip55Encode(Keccak256& keccak, std::span<const std::uint8_t, 20> address, char* out40) {
    hexEncode(address, out40);
    // The hash covers the 40 lower-case ASCII digits, not the 20 address bytes, so it must be
    // taken before the loop changes any case.
    const Digest32 h = keccak(std::span(reinterpret_cast<const std::uint8_t*>(out40), 40));
    // Without branches: the nibbles are random, so a branch per digit would be mispredicted
    // half the time, which costs more than the hash's own bookkeeping.
    for (std::size_t i = 0; i < 20; ++i) {
        // Each hash byte serves two digits, high nibble first, so only the first 20 of the 32 hash
        // bytes are used.
        const unsigned byte = h[i];
        for (std::size_t half = 0; half < 2; ++half) {
            const unsigned nibble = half == 0 ? byte >> 4 : byte & 0x0f;
            char& c = out40[2 * i + half];
            // 1 for a to f and 0 for the decimal digits, which sort below 'a'. With 'a' (0x61) and
            // nibble 9 the mask is 0x20, giving 0x41, 'A'; with nibble 7 it is 0.
            const unsigned letter = static_cast<unsigned>(c >= 'a');
            // 0x20 turns a lower-case letter upper; only letters whose nibble is ≥ 8 change.
            c = static_cast<char>(c ^ static_cast<char>(((nibble >> 3) & letter) << 5));
        }
    }
}

namespace {

/** The BCH code's remainder over the values so far; Bech32's checksum is built from it. */
class Bech32Checksum {
public:
    // state_ holds six five-bit coefficients, 30 bits. Each step shifts the top one out, brings
    // value in at the bottom and folds the lost one back through the generator, one entry per set
    // bit. value must be below 32 or it would spill into the next coefficient.
    void add(std::uint32_t value) noexcept {
        const std::uint32_t top = state_ >> 25;
        state_ = (state_ & 0x1ffffffu) << 5 ^ value;
        for (std::size_t i = 0; i < kGenerator.size(); ++i)
            if (top >> i & 1) state_ ^= kGenerator[i];
    }
    /** The hrp as the checksum reads it: each character's high bits, a zero, then its low bits. */
    void addHrp(std::string_view hrp) noexcept {
        // "bc" is fed as 3, 3, 0, 2, 3.
        for (const char c : hrp) add(static_cast<unsigned char>(c) >> 5);
        add(0);
        for (const char c : hrp) add(static_cast<unsigned char>(c) & 31u);
    }
    [[nodiscard]] std::uint32_t state() const noexcept { return state_; }

private:
    static constexpr std::array<std::uint32_t, 5> kGenerator{0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                             0x2a1462b3};
    // Starts at 1 because from 0 any run of leading zero values would leave the state unchanged.
    std::uint32_t state_ = 1;
};

// Knows lower case only; bech32Decode folds capitals before it calls this.
int bech32Value(char c) noexcept {
    const std::size_t v = kBech32Alphabet.find(c);
    return v == std::string_view::npos ? -1 : static_cast<int>(v);
}

/**
 * The bytes of five-bit values, most significant bit first. What is left at the end must be
 * four bits or fewer, all zero: the encoder's padding, which a decoder drops.
 */
bool bytesOfFives(std::span<const std::uint8_t> values, std::vector<std::uint8_t>& out) {
    std::uint32_t acc = 0;
    unsigned bits = 0;
    for (const std::uint8_t v : values) {
        // At most 7 bits wait from earlier values, so five more make 12.
        acc = (acc << 5 | v) & 0xfffu;  // never more than 12 bits are pending
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            // acc may still hold bits already written above these eight; the cast drops them.
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    // A 32-byte program comes as 52 values, 260 bits, which leaves four padding bits; a 20-byte
    // one comes as 32 values and leaves none. On false, out may already hold bytes, so the caller
    // must discard it.
    return bits <= 4 && (acc & ((1u << bits) - 1)) == 0;
}

constexpr std::size_t kMaxBech32 = 90;

}  // namespace

std::size_t bech32Encode(std::string_view hrp, std::span<const std::uint8_t> data, char* out) noexcept {
    Bech32Checksum check;
    check.addHrp(hrp);
    std::size_t w = 0;
    for (const char c : hrp) out[w++] = c;
    out[w++] = '1';
    for (const std::uint8_t v : data) {
        check.add(v);
        out[w++] = kBech32Alphabet[v & 31u];
    }
    // Six zeros stand in for the checksum characters to come, so that XORing the result into those
    // places brings the whole text's remainder to 1.
    for (int i = 0; i < 6; ++i) check.add(0);
    const std::uint32_t sum = check.state() ^ 1;  // a text whose remainder is 1 is valid
    // The highest five bits come first: shifts of 25, 20, 15, 10, 5 and 0.
    for (int i = 0; i < 6; ++i) out[w++] = kBech32Alphabet[sum >> (5 * (5 - i)) & 31u];
    return w;
}

std::optional<Bech32Parts> bech32Decode(std::string_view text) {
    if (text.size() > kMaxBech32) return std::nullopt;
    bool lower = false, upper = false;
    for (const char c : text) {
        // Bytes of 0x80 and up fail here whether char is signed (negative) or not (above 126).
        if (c < 33 || c > 126) return std::nullopt;
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
    }
    if (lower && upper) return std::nullopt;
    // The last "1" is the separator: the data alphabet has no "1", while an hrp may contain one.
    const std::size_t separator = text.rfind('1');
    if (separator == std::string_view::npos || separator == 0 || separator > 83 ||
        text.size() - separator - 1 < 6)
        return std::nullopt;
    Bech32Parts parts;
    for (const char c : text.substr(0, separator))
        parts.hrp.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    Bech32Checksum check;
    // The checksum is defined over the lower-case hrp, so the folding above has to come first.
    check.addHrp(parts.hrp);
    for (char c : text.substr(separator + 1)) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const int v = bech32Value(c);
        if (v < 0) return std::nullopt;
        check.add(static_cast<std::uint32_t>(v));
        parts.data.push_back(static_cast<std::uint8_t>(v));
    }
    // The six checksum values went through add() too, so an intact text ends at 1.
    if (check.state() != 1) return std::nullopt;
    // Cannot underflow, as at least six characters after the separator were required above. data
    // may end up empty.
    parts.data.resize(parts.data.size() - 6);
    return parts;
}

std::size_t segwitAddressEncode(std::string_view hrp, std::uint8_t witnessVersion,
                                std::span<const std::uint8_t> program, char* out) noexcept {
    // At most 40 bytes of program: 64 values of five bits, and the version.
    std::array<std::uint8_t, 1 + 64> values{};
    // The version takes a five-bit value of its own and is not regrouped with the program's bits.
    values[0] = witnessVersion;
    std::size_t n = 1;
    std::uint32_t acc = 0;
    unsigned bits = 0;
    // A longer program is cut to 40 bytes so that values cannot overflow.
    for (const std::uint8_t b : program.first(std::min<std::size_t>(program.size(), 40))) {
        // Old bits shift out at the top unmasked; at most 12 are pending, and the & 31 picks the
        // five wanted.
        acc = acc << 8 | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            values[n++] = static_cast<std::uint8_t>(acc >> bits & 31u);
        }
    }
    // 32 bytes are 256 bits: 51 groups and one bit left, which moves up by four. 20 bytes divide
    // evenly and skip this.
    if (bits > 0) values[n++] = static_cast<std::uint8_t>(acc << (5 - bits) & 31u);
    return bech32Encode(hrp, std::span(values.data(), n), out);
}

std::string segwitAddressEncode(std::string_view hrp, std::uint8_t witnessVersion, std::span<const std::uint8_t> program) {
    std::string s(hrp.size() + 1 + 1 + 64 + 6, '\0');
    s.resize(segwitAddressEncode(hrp, witnessVersion, program, s.data()));
    return s;
}

std::optional<SegwitProgram> segwitAddressDecode(std::string_view hrp, std::string_view address) {
    const auto parts = bech32Decode(address);
    // bech32Decode returns the hrp in lower case, so the hrp passed in must be lower case to
    // match. The empty test has to precede data[0].
    if (!parts || parts->hrp != hrp || parts->data.empty() || parts->data[0] > 16) return std::nullopt;
    SegwitProgram out{parts->data[0], {}};
    if (!bytesOfFives(std::span(parts->data).subspan(1), out.program)) return std::nullopt;
    if (out.program.size() < 2 || out.program.size() > 40) return std::nullopt;
    if (out.witnessVersion == 0 && out.program.size() != 20 && out.program.size() != 32) return std::nullopt;
    return out;
}

}  // namespace orlim::crypto
