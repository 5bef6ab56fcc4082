// Networks, the search configuration and one generated key pair: the values every layer shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlim {

/** The chains Orlim generates keys for, in the order every list shows them. */
enum class Network : std::uint8_t { btc = 0, eth = 1, tron = 2 };

inline constexpr std::array<Network, 3> kAllNetworks{Network::btc, Network::eth, Network::tron};

/** "btc", "eth" or "tron". */
[[nodiscard]] std::string_view name(Network n) noexcept;
/** "Network.btc" and so on. */
[[nodiscard]] std::string toString(Network n);
/** The label the user sees: "Bitcoin (BTC)", "Ethereum (ETH)", "Tron (TRX)". */
[[nodiscard]] std::string_view displayName(Network n) noexcept;
/** The display name cut at its first space: "Bitcoin", "Ethereum", "Tron". */
[[nodiscard]] std::string_view shortName(Network n) noexcept;
/** What every address of the network begins with: "1", "0x" or "T". */
[[nodiscard]] std::string_view leadingChars(Network n) noexcept;
/** Other chains that accept the same keys; a new list on every call. */
[[nodiscard]] std::vector<std::string> compatibleChains(Network n);
/** Parses "btc", "eth" or "tron"; returns false for anything else. */
[[nodiscard]] bool parseNetwork(std::string_view text, Network& out) noexcept;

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
 * One generated key pair: its address text, its private-key text and its network. Texts live in
 * fixed inline buffers, so a held result costs no heap block and copies are plain memcpy.
 */
class GeneratorResult {
public:
    static constexpr std::size_t kMaxAddress = 42;  // Ethereum's "0x" + 40 digits
    static constexpr std::size_t kMaxKey = 64;      // 32 bytes in hexadecimal

    GeneratorResult() = default;
    /** Texts longer than the buffers are a programming error and throw std::length_error. */
    GeneratorResult(std::string_view address, std::string_view privateKey, Network network);
    GeneratorResult(const GeneratorResult&) = default;
    GeneratorResult& operator=(const GeneratorResult&) = default;
    /** Every copy of a key text is wiped where it dies: in a batch, a list or on the stack. */
    ~GeneratorResult();

    [[nodiscard]] std::string_view address() const noexcept { return {address_.data(), addressLen_}; }
    [[nodiscard]] std::string_view privateKey() const noexcept { return {key_.data(), keyLen_}; }
    [[nodiscard]] Network network() const noexcept { return network_; }

    friend bool operator==(const GeneratorResult& a, const GeneratorResult& b) noexcept {
        return &a == &b || (a.network_ == b.network_ && a.address() == b.address() &&
                            a.privateKey() == b.privateKey());
    }
    /** Exclusive or of the hashes of the two texts and the network. */
    [[nodiscard]] std::size_t hashCode() const noexcept;

private:
    std::array<char, kMaxAddress> address_{};
    std::array<char, kMaxKey> key_{};
    std::uint8_t addressLen_ = 0;
    std::uint8_t keyLen_ = 0;
    Network network_ = Network::btc;
};

}  // namespace orlim

template <>
struct std::hash<orlim::GeneratorResult> {
    std::size_t operator()(const orlim::GeneratorResult& r) const noexcept { return r.hashCode(); }
};
