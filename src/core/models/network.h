// SPDX-License-Identifier: MIT
// Networks, the search configuration and one generated key pair: the values every layer shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto/secret.h"

namespace orlim {

/** The chains Orlim generates keys for, in the order every list shows them. */
enum class Network : std::uint8_t { btc, segwit, eth, tron };

/** Which 20 bytes of the public key an address carries. */
enum class AddressHash : std::uint8_t {
    hash160OfCompressed,   // RIPEMD-160 of SHA-256 of the 33-byte compressed point
    keccakOfUncompressed,  // the last 20 bytes of Keccak-256 of X ‖ Y
};

/** How those bytes are written as the address text. */
enum class AddressText : std::uint8_t {
    base58Check,  // Base58Check of the version byte and the 20 bytes
    eip55Hex,     // "0x" and 40 hexadecimal digits in EIP-55 casing
    bech32,       // a segwit address: Bech32 of the witness version and the 20 bytes, lower case
};

/** How the private key is written for the user. */
enum class KeyText : std::uint8_t {
    compressedWif,  // Base58Check of the network's WIF version, the key and 0x01
    hex,            // 64 lower-case hexadecimal digits
};

/** How a key is kept under a passphrase, in the form the network's wallets import. */
enum class EncryptedForm : std::uint8_t {
    bip38,     // BIP38 without EC multiplication; its salt hashes the key's P2PKH address
    keystore,  // a Web3 Secret Storage (version 3) file
};

/**
 * Everything that sets one network apart. Every layer reads this: the generators, the
 * self-check, the difficulty model, the command line and the window. A new network is a
 * descriptor here, plus an encoder wherever it brings a new hash or text form (the switches
 * over those forms have no default, so the compiler names each place).
 */
struct NetworkInfo {
    Network id;
    std::string_view code;          // "btc": the command line's name for it
    std::string_view displayName;   // "Bitcoin (BTC)"
    std::string_view leadingChars;  // what every address of the network begins with
    AddressHash addressHash;
    AddressText addressText;
    std::uint8_t versionByte;  // the Base58Check version, or a segwit address's witness version
    std::string_view hrp;      // Bech32's human-readable part; empty where the text has none
    KeyText keyText;
    std::uint8_t wifVersion;  // WIF's version byte; 0 where the key is written in hexadecimal
    EncryptedForm encryptedForm;
    std::uint8_t bip38Version;  // the P2PKH version byte of the address BIP38's salt hashes
    std::string_view chainName;  // "Bitcoin": the chain whose keys these are, for messages about keys
    std::span<const std::string_view> compatibleChains;  // other chains that accept the keys
};

namespace detail {
inline constexpr std::array<std::string_view, 0> kNoChains{};
inline constexpr std::array<std::string_view, 6> kEvmChains{"BSC",      "Polygon",  "Avalanche",
                                                            "Arbitrum", "Optimism", "Base"};
inline constexpr std::array<std::string_view, 1> kTronChains{"BTTC"};
}  // namespace detail

inline constexpr std::array<NetworkInfo, 4> kNetworks{{
    {Network::btc, "btc", "Bitcoin (BTC)", "1", AddressHash::hash160OfCompressed,
     AddressText::base58Check, 0x00, "", KeyText::compressedWif, 0x80, EncryptedForm::bip38, 0x00,
     "Bitcoin", detail::kNoChains},
    // BIP38 knows only P2PKH addresses: a SegWit key is encrypted as the legacy address of the
    // same key, which is what wallets that import BIP38 check it against.
    {Network::segwit, "segwit", "Bitcoin SegWit (BTC)", "bc1q", AddressHash::hash160OfCompressed,
     AddressText::bech32, 0, "bc", KeyText::compressedWif, 0x80, EncryptedForm::bip38, 0x00,
     "Bitcoin", detail::kNoChains},
    {Network::eth, "eth", "Ethereum (ETH)", "0x", AddressHash::keccakOfUncompressed,
     AddressText::eip55Hex, 0, "", KeyText::hex, 0, EncryptedForm::keystore, 0, "Ethereum",
     detail::kEvmChains},
    {Network::tron, "tron", "Tron (TRX)", "T", AddressHash::keccakOfUncompressed,
     AddressText::base58Check, 0x41, "", KeyText::hex, 0, EncryptedForm::keystore, 0, "Tron",
     detail::kTronChains},
}};
inline constexpr std::size_t kNetworkCount = kNetworks.size();

/**
 * Names every enumerator once: -Wswitch flags a new one here, and the assertion below then
 * wants its descriptor at its own index in kNetworks.
 */
constexpr bool isDescribed(Network n) noexcept {
    switch (n) {
    case Network::btc:
    case Network::segwit:
    case Network::eth:
    case Network::tron:
        break;
    }
    const auto i = static_cast<std::size_t>(n);
    return i < kNetworkCount && kNetworks[i].id == n;
}

inline constexpr auto kAllNetworks = [] {
    std::array<Network, kNetworkCount> all{};
    for (std::size_t i = 0; i < kNetworkCount; ++i) all[i] = kNetworks[i].id;
    return all;
}();
static_assert([] {
    for (Network n : kAllNetworks)
        if (!isDescribed(n)) return false;
    return true;
}(), "every network's descriptor stands at its own index in kNetworks");
static_assert([] {
    for (const NetworkInfo& d : kNetworks)
        if ((d.keyText == KeyText::compressedWif) != (d.wifVersion != 0) || d.chainName.empty()) return false;
    return true;
}(), "a network written as WIF names its WIF version, and only such a network does; every network names its chain");

/** The descriptor of `n`. */
[[nodiscard]] constexpr const NetworkInfo& networkInfo(Network n) noexcept {
    return kNetworks[static_cast<std::size_t>(n)];
}
/** The network at `index` in the order of kAllNetworks; nullopt outside it. */
[[nodiscard]] constexpr std::optional<Network> networkAt(std::int64_t index) noexcept {
    if (index < 0 || static_cast<std::uint64_t>(index) >= kNetworkCount) return std::nullopt;
    return kNetworks[static_cast<std::size_t>(index)].id;
}

/** The command-line code: "btc", "segwit", "eth" or "tron". */
[[nodiscard]] std::string_view name(Network n) noexcept;
/** "Network.btc" and so on. */
[[nodiscard]] std::string toString(Network n);
/** The label the user sees: "Bitcoin (BTC)", "Bitcoin SegWit (BTC)", "Ethereum (ETH)", "Tron (TRX)". */
[[nodiscard]] std::string_view displayName(Network n) noexcept;
/** The display name without its ticker: "Bitcoin", "Bitcoin SegWit", "Ethereum", "Tron". */
[[nodiscard]] std::string_view shortName(Network n) noexcept;
/** What every address of the network begins with: "1", "bc1q", "0x" or "T". */
[[nodiscard]] std::string_view leadingChars(Network n) noexcept;
/** Other chains that accept the same keys; a new list on every call. */
[[nodiscard]] std::vector<std::string> compatibleChains(Network n);
/** Parses a network's code; returns false for anything else. */
[[nodiscard]] bool parseNetwork(std::string_view text, Network& out) noexcept;
/** Every code joined by `separator`, and the last one by `last`: "btc, segwit, eth or tron". */
[[nodiscard]] std::string networkCodes(std::string_view separator = ", ", std::string_view last = " or ");
/** The chains whose keys take `form`, each once, in the usual order: {"Ethereum", "Tron"}. */
[[nodiscard]] std::vector<std::string_view> chainsEncryptedAs(EncryptedForm form);

/**
 * What the user asked for. A record, never changed after creation; two configurations are
 * equal only when they are the same object, so storing a fresh one always counts as a change.
 */
class VanityConfig {
public:
    VanityConfig() = default;
    VanityConfig(Network network, std::string prefix, std::string suffix, std::string contains,
                 bool caseSensitive, std::int64_t threadCount);
    VanityConfig(const VanityConfig&) = default;
    VanityConfig& operator=(const VanityConfig&) = delete;

    [[nodiscard]] Network network() const noexcept { return network_; }
    [[nodiscard]] const std::string& prefix() const noexcept { return prefix_; }
    [[nodiscard]] const std::string& suffix() const noexcept { return suffix_; }
    [[nodiscard]] const std::string& contains() const noexcept { return contains_; }
    [[nodiscard]] bool caseSensitive() const noexcept { return caseSensitive_; }
    [[nodiscard]] std::int64_t threadCount() const noexcept { return threadCount_; }

    /** The fields copyWith may change; an absent one keeps this record's value. */
    struct Changes {
        std::optional<Network> network;
        std::optional<std::string> prefix;
        std::optional<bool> caseSensitive;
        std::optional<std::int64_t> threadCount;
    };
    /** A new record; suffix and contains always keep this record's values. */
    [[nodiscard]] VanityConfig copyWith(Changes changes = {}) const;

    /** Identity, not value: a copy is another record. */
    friend bool operator==(const VanityConfig& a, const VanityConfig& b) noexcept { return &a == &b; }

private:
    Network network_ = Network::btc;
    std::string prefix_;
    std::string suffix_;
    std::string contains_;
    bool caseSensitive_ = true;
    std::int64_t threadCount_ = 1;
};

/**
 * A private key in its network's text form, made when someone asks for it; the buffer is
 * wiped wherever the value dies. view() points into this value: keep the value while it is used.
 */
class PrivateKeyText {
public:
    static constexpr std::size_t kMax = 64;  // 32 bytes in hexadecimal

    [[nodiscard]] std::string_view view() const noexcept { return {text_.data(), length_}; }
    friend bool operator==(const PrivateKeyText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const PrivateKeyText& a, const PrivateKeyText& b) noexcept { return a.view() == b.view(); }

    // Filled by the key encoders only.
    crypto::Secret<std::array<char, kMax>> text_;
    std::uint8_t length_ = 0;
};

/**
 * An address in its network's text form, made when someone asks for it. view() points into
 * this value: keep the value while it is used.
 */
class AddressString {
public:
    static constexpr std::size_t kMax = 42;  // Ethereum's "0x" + 40 digits; a segwit address

    [[nodiscard]] std::string_view view() const noexcept { return {text_.data(), length_}; }
    friend bool operator==(const AddressString& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const AddressString& a, const AddressString& b) noexcept { return a.view() == b.view(); }

    // Filled by the address encoder only.
    std::array<char, kMax> text_{};
    std::uint8_t length_ = 0;
};

/**
 * One generated key pair: the 20 bytes its address carries (a HASH160 or the last Keccak
 * bytes; for SegWit, the witness program), its private key's 32 bytes and its network. Both
 * texts are made only when someone reads them (shown, copied, exported, filtered or printed):
 * the window holds the newest hundred thousand pairs and reads few of them, so a pair costs no
 * text to make and 53 bytes to hold. Everything lives in inline buffers, so a held result costs
 * no heap block and copies are plain memcpy.
 */
class GeneratorResult {
public:
    static constexpr std::size_t kMaxAddress = AddressString::kMax;
    using KeyBytes = std::array<std::uint8_t, 32>;
    using Payload = std::array<std::uint8_t, 20>;

    /** The texts an export writes for a pair, each made once. */
    struct Texts {
        std::string_view network;  // the display name: "Bitcoin (BTC)"
        AddressString address;
        PrivateKeyText privateKey;
    };

    GeneratorResult() = default;
    GeneratorResult(std::span<const std::uint8_t, 20> payload, std::span<const std::uint8_t, 32> key,
                    Network network) noexcept;
    /**
     * The pair whose address has the text `address`, which must be exactly the text the
     * network writes for its bytes (for Ethereum, in its checksum casing); anything else
     * throws std::invalid_argument.
     */
    GeneratorResult(std::string_view address, std::span<const std::uint8_t, 32> key, Network network);

    /** The address as its network writes it. */
    [[nodiscard]] AddressString address() const;
    /** The key as its network writes it: a compressed-key WIF, or 64 hexadecimal digits. */
    [[nodiscard]] PrivateKeyText privateKey() const;
    /** Everything a line of an export shows of this pair. */
    [[nodiscard]] Texts texts() const;
    [[nodiscard]] std::span<const std::uint8_t, 20> payload() const noexcept { return payload_; }
    [[nodiscard]] std::span<const std::uint8_t, 32> keyBytes() const noexcept { return key_; }
    [[nodiscard]] Network network() const noexcept { return network_; }

    friend bool operator==(const GeneratorResult& a, const GeneratorResult& b) noexcept {
        return &a == &b || (a.network_ == b.network_ && a.payload_ == b.payload_ &&
                            static_cast<const KeyBytes&>(a.key_) == static_cast<const KeyBytes&>(b.key_));
    }
    /** Exclusive or of the hashes of the address bytes, the key bytes and the network. */
    [[nodiscard]] std::size_t hashCode() const noexcept;

private:
    crypto::Secret<KeyBytes> key_;  // wiped where any copy dies
    Payload payload_{};
    Network network_ = Network::btc;
};

}  // namespace orlim

template <>
struct std::hash<orlim::GeneratorResult> {
    std::size_t operator()(const orlim::GeneratorResult& r) const noexcept { return r.hashCode(); }
};
