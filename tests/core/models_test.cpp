// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>

#include "test_support.h"

#include "core/models/json_line.h"
#include "core/models/network.h"

using namespace orlim;

// Checks the value types around a search: the networks, the configuration, the found address and
// key pair, and the JSON line written for one. The tests share no state, and each builds its own
// values. The table-driven ones loop over literal rows under a trace that names the row, so a
// failure points to its input. Since expected texts are spelled out, a changed display name or
// JSON member must be changed here as well.
TEST(NetworkTest, PerNetworkTable) {
    struct Row {
        Network n;
        // Position in kAllNetworks, written as a number so that reordering that array fails here:
        // tron, for example, must stay at 3.
        int index;
        const char *name, *display, *shortName, *lead;
        // Compared as a vector, so the order of the chains counts as well as their names.
        std::vector<std::string> chains;
    };
    const Row rows[] = {
        {Network::btc, 0, "btc", "Bitcoin (BTC)", "Bitcoin", "1", {}},
        {Network::segwit, 1, "segwit", "Bitcoin SegWit (BTC)", "Bitcoin SegWit", "bc1q", {}},
        {Network::eth, 2, "eth", "Ethereum (ETH)", "Ethereum", "0x",
         {"BSC", "Polygon", "Avalanche", "Arbitrum", "Optimism", "Base"}},
        {Network::tron, 3, "tron", "Tron (TRX)", "Tron", "T", {"BTTC"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(kAllNetworks[static_cast<std::size_t>(r.index)], r.n);
        EXPECT_EQ(name(r.n), r.name);
        EXPECT_EQ(toString(r.n), std::string("Network.") + r.name);
        EXPECT_EQ(displayName(r.n), r.display);
        EXPECT_EQ(shortName(r.n), r.shortName);
        EXPECT_EQ(leadingChars(r.n), r.lead);
        EXPECT_EQ(compatibleChains(r.n), r.chains);
        Network parsed{};
        // ASSERT ends the test here, so the next line never compares a value that a failed parse
        // left behind.
        ASSERT_TRUE(parseNetwork(r.name, parsed));
        EXPECT_EQ(parsed, r.n);
    }
    Network ignored{};
    // Codes are matched by case: "btc" parses in the loop above, "BTC" does not.
    EXPECT_FALSE(parseNetwork("BTC", ignored));
    EXPECT_EQ(networkCodes(), "btc, segwit, eth or tron");
}

TEST(NetworkTest, CompatibleChainsIsANewListEachCall) {
    auto first = compatibleChains(Network::eth);
    // Empties only the caller's list; the next call must still give all six chains of the eth row.
    first.clear();
    EXPECT_EQ(compatibleChains(Network::eth).size(), 6u);
}

TEST(VanityConfigTest, DefaultsAndIdentityEquality) {
    const VanityConfig c;
    EXPECT_EQ(c.network(), Network::btc);
    EXPECT_EQ(c.prefix(), "");
    EXPECT_EQ(c.suffix(), "");
    EXPECT_EQ(c.contains(), "");
    EXPECT_TRUE(c.caseSensitive());
    EXPECT_EQ(c.threadCount(), 1);

    // With no argument every field is taken over, yet the copy compares unequal. Code that asks
    // whether two configurations say the same must compare their fields.
    const VanityConfig copy = c.copyWith();
    EXPECT_FALSE(copy == c);  // equal fields, another record
    EXPECT_TRUE(c == c);
    EXPECT_EQ(copy.network(), c.network());
    EXPECT_EQ(copy.threadCount(), c.threadCount());
}

TEST(VanityConfigTest, CopyWithKeepsSuffixAndContains) {
    // Each argument differs from its default, so a field lost in copying would show up as the
    // default instead of passing by chance.
    const VanityConfig c(Network::eth, "0xab", "ff", "beef", false, 4);
    // Members left out of the braces count as not given and keep the value of c: here 4 threads
    // and ignored case stay.
    const VanityConfig p = c.copyWith({.prefix = "0xcd"});
    EXPECT_EQ(p.prefix(), "0xcd");
    EXPECT_EQ(p.suffix(), "ff");
    EXPECT_EQ(p.contains(), "beef");
    EXPECT_FALSE(p.caseSensitive());
    EXPECT_EQ(p.threadCount(), 4);

    // Designated initializers must follow the order in which the members are declared. The suffix
    // is skipped, so "ff" remains.
    const VanityConfig n = c.copyWith({.network = Network::tron, .prefix = "Tab", .caseSensitive = true,
                                       .threadCount = 16});
    EXPECT_EQ(n.network(), Network::tron);
    EXPECT_EQ(n.prefix(), "Tab");
    EXPECT_TRUE(n.caseSensitive());
    EXPECT_EQ(n.threadCount(), 16);
    EXPECT_EQ(n.suffix(), "ff");
}

// Equality here goes by value, unlike VanityConfig's. Each of the three other results differs from
// a in one part alone, so leaving any part out of the comparison fails one check.
TEST(GeneratorResultTest, EqualityAndHash) {
    const GeneratorResult a(test::payloadOf(1), test::keyOf(1), Network::eth);
    const GeneratorResult b(test::payloadOf(1), test::keyOf(1), Network::eth);
    const GeneratorResult otherNet(test::payloadOf(1), test::keyOf(1), Network::tron);
    const GeneratorResult otherKey(test::payloadOf(1), test::keyOf(2), Network::eth);
    const GeneratorResult otherAddress(test::payloadOf(2), test::keyOf(1), Network::eth);
    EXPECT_TRUE(a == b);
    // Equal results must hash alike. Unequal ones are not checked for different hashes, since
    // collisions are allowed.
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_FALSE(a == otherNet);
    EXPECT_FALSE(a == otherKey);
    EXPECT_FALSE(a == otherAddress);
}

// A pair is made from an address's text only when the text is exactly what the network writes
// for its bytes: anything else would come back as another text.
TEST(GeneratorResultTest, TakesOnlyTheNetworksOwnTextOfAnAddress) {
    const std::string eth = "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf";  // key 1
    EXPECT_EQ(GeneratorResult(eth, test::keyOf(1), Network::eth).address(), eth);
    std::string lower = eth;
    // The cast to unsigned char comes first because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [text, network] : std::initializer_list<std::pair<std::string, Network>>{
             {std::string(43, 'a'), Network::eth},
             {lower, Network::eth},                                   // not in its checksum casing
             {"0x7E5F4552091A69125d5DfCb7b8C2659029395B", Network::eth},  // a byte short
             {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", Network::tron},   // Bitcoin's version byte
             {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMh", Network::btc},    // its checksum fails
             {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", Network::segwit},  // its checksum fails
             {"", Network::btc}}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(GeneratorResult(text, test::keyOf(1), network), std::invalid_argument);
    }
}

// The line other programs parse: one object, the network's code, exactly one key member, and a
// keystore as an object rather than a quoted string. Texts that would need escaping are refused.
TEST(JsonLineTest, OneObjectALineWithOneKeyMember) {
    // jsonLine returns the line in parts, so they are joined in order before comparing.
    const auto joined = [](const JsonLineParts& parts) {
        std::string line;
        for (const auto part : parts) line += part;
        return line;
    };
    // The member kind picks the JSON name: key gives "key", partialKey gives "partialKey", while
    // bip38 and keystore both give "encryptedKey", the first as a string and the second as an
    // object.
    const struct {
        Network network;
        const char* address;
        KeyMember member;
        const char* key;
        const char* line;
    } cases[] = {
        {Network::btc, "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", KeyMember::key, "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn",
         R"({"network":"btc","address":"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa","key":"KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn"})"},
        {Network::btc, "1Jq6MksXQVWzrznvZzxkV6oY57oWXD9TXB", KeyMember::bip38, "6PYNKZ1EAgYgmQfmNVamxyXVWHzK5s6DGhwP4J5o44cvXdoY7sRzhtpUeo",
         R"({"network":"btc","address":"1Jq6MksXQVWzrznvZzxkV6oY57oWXD9TXB","encryptedKey":"6PYNKZ1EAgYgmQfmNVamxyXVWHzK5s6DGhwP4J5o44cvXdoY7sRzhtpUeo"})"},
        {Network::eth, "0x008AeEda4D805471dF9b2A5B0f38A0C3bCBA786b", KeyMember::keystore, R"({"version":3,"crypto":{"kdf":"scrypt"}})",
         R"({"network":"eth","address":"0x008AeEda4D805471dF9b2A5B0f38A0C3bCBA786b","encryptedKey":{"version":3,"crypto":{"kdf":"scrypt"}}})"},
        {Network::tron, "TJCnKsPa7y5okkXvQAidZBzqx3QyQ6sxMW", KeyMember::partialKey, "00ff",
         R"({"network":"tron","address":"TJCnKsPa7y5okkXvQAidZBzqx3QyQ6sxMW","partialKey":"00ff"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The closing newline belongs to what jsonLine returns, so a caller need not add one.
        EXPECT_EQ(joined(jsonLine(c.network, c.address, c.member, c.key)), std::string(c.line) + "\n");
    }

    // One offence a row: a quote, a backslash, control characters, then keystores that are no
    // object, span two lines or are never closed. The line break in a keystore is valid JSON, but
    // would split the record for a reader that goes line by line.
    const struct {
        const char* address;
        KeyMember member;
        std::string key;
    } refused[] = {
        {"1\"A", KeyMember::key, "K"},
        {"1A", KeyMember::key, "K\\"},
        {"1A", KeyMember::partialKey, std::string("0\n")},
        {"1A", KeyMember::bip38, "6P\x7f"},
        {"1A", KeyMember::keystore, R"("not an object")"},
        {"1A", KeyMember::keystore, "{\"a\":\n1}"},
        {"1A", KeyMember::keystore, "{"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.key);
        // The exception must come from the call itself, before a caller has any part to write.
        EXPECT_THROW((void)jsonLine(Network::btc, r.address, r.member, r.key), std::invalid_argument);
    }
}
