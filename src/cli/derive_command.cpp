// orlim-cli derive: the texts of a given key, for checking a key offline.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"

namespace orlim::cli {

namespace {
int fail(const std::string& message) {
    std::fprintf(stderr, "orlim-cli derive: %s\n", message.c_str());
    return kBadInput;
}
}  // namespace

int runDerive(int argc, char** argv) {
    std::string_view networkText;
    std::string_view keyText;
    bool haveNetwork = false;
    bool haveKey = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("Usage: orlim-cli derive --network btc|eth|tron KEY_HEX\n"
                        "Prints the address, then the private-key text (WIF for Bitcoin, 64\n"
                        "hexadecimal digits for Ethereum and Tron), one per line.\n");
            return 0;
        }
        if (arg == "--network") {
            if (i + 1 >= argc) return fail("--network needs a value (btc, eth or tron)");
            networkText = argv[++i];
            haveNetwork = true;
        } else if (arg.starts_with("--network=")) {
            networkText = arg.substr(10);
            haveNetwork = true;
        } else if (arg.starts_with("-")) {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (haveKey) {
            return fail("more than one key given");
        } else {
            keyText = arg;
            haveKey = true;
        }
    }
    if (!haveNetwork) return fail("missing --network (btc, eth or tron)");
    Network network{};
    if (!parseNetwork(networkText, network))
        return fail("unknown network '" + std::string(networkText) + "' (use btc, eth or tron)");
    if (!haveKey) return fail("missing KEY_HEX (64 hexadecimal digits)");
    if (keyText.size() != 64) return fail("the key must be exactly 64 hexadecimal digits");
    auto bytes = crypto::hexDecode(keyText);
    if (!bytes) return fail("the key holds a character that is not a hexadecimal digit");

    crypto::PrivateKey key{};
    std::memcpy(key.data(), bytes->data(), key.size());
    crypto::secureWipe(*bytes);
    if (!crypto::isValidPrivateKey(key))
        return fail("the key is 0 or not below the secp256k1 group order n");

    const GeneratorResult r = crypto::derive(network, key);
    crypto::secureWipe(key);
    std::printf("%.*s\n%.*s\n", static_cast<int>(r.address().size()), r.address().data(),
                static_cast<int>(r.privateKey().size()), r.privateKey().data());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace orlim::cli
