/*
 * Looks through a pattern for the first character that the network's address alphabet lacks,
 * trying the other case too when case is ignored, and gives it back whole for a message.
 */
#include "cli/pattern_check.h"

#include "core/crypto/encoding.h"

namespace orlim::cli {

namespace {
bool occurs(Network n, char c) {
    if (n == Network::eth)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x';
    return crypto::kBase58Alphabet.find(c) != std::string_view::npos;
}
char otherCase(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}
}  // namespace

std::optional<std::string> impossibleCharacter(Network network, std::string_view pattern,
                                               bool caseSensitive) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up are negative and would slip past the next
        // test.
        const auto c = static_cast<unsigned char>(pattern[i]);
        if (c >= 0x80) {
            // Addresses are ASCII; report the whole UTF-8 sequence of the character.
            std::size_t len = 1;
            while (i + len < pattern.size() && (static_cast<unsigned char>(pattern[i + len]) & 0xC0) == 0x80) ++len;
            return std::string(pattern.substr(i, len));
        }
        const char ch = static_cast<char>(c);
        // For Ethereum 'X' passes only with case ignored, through 'x'; a Base58 '0' has no other
        // case, so it is reported either way.
        if (occurs(network, ch) || (!caseSensitive && occurs(network, otherCase(ch)))) continue;
        return std::string(1, ch);
    }
    return std::nullopt;
}

}  // namespace orlim::cli
