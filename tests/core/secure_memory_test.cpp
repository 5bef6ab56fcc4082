// SPDX-License-Identifier: MIT
// Key material in memory: kept out of core dumps, wiped where it dies, the process non-dumpable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <cstring>
#include <new>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/crypto/encoding.h"
#include "core/crypto/secret.h"
#include "core/crypto/secure_memory.h"
#include "core/models/network.h"
#include "test_support.h"

using namespace orlim;
using orlim::test::hasFlag;
using orlim::test::mappingFlags;

// Small blocks come from the pool, large ones have mappings of their own; both are marked.
TEST(SecureMemoryTest, BlocksLieInPagesExcludedFromDumps) {
    for (std::size_t bytes : {1ul, 64ul, 11200ul, 65536ul, 65537ul, 3ul << 20}) {
        SCOPED_TRACE(bytes);
        void* p = crypto::secureAllocate(bytes);
        std::memset(p, 0xAB, bytes);  // all of it is writable
        const std::string flags = mappingFlags(p);
        EXPECT_TRUE(hasFlag(flags, "dd")) << flags;
        EXPECT_TRUE(hasFlag(mappingFlags(static_cast<char*>(p) + bytes - 1), "dd"));
        crypto::secureFree(p, bytes);
    }
}

// A freed pool block is wiped before anyone gets it again.
TEST(SecureMemoryTest, FreedBlocksAreWiped) {
    auto* p = static_cast<unsigned char*>(crypto::secureAllocate(4000));
    std::memset(p, 0x5A, 4000);
    crypto::secureFree(p, 4000);
    // Still mapped (the pool keeps it); everything after the free list's link is zero.
    EXPECT_TRUE(std::all_of(p + sizeof(void*), p + 4000, [](unsigned char b) { return b == 0; }));
}

TEST(SecureMemoryTest, ContainersUseIt) {
    std::vector<GeneratorResult, crypto::SecureAllocator<GeneratorResult>> v;
    v.emplace_back(test::payloadOf(1), std::array<std::uint8_t, 32>{7}, Network::btc);
    EXPECT_TRUE(hasFlag(mappingFlags(v.data()), "dd"));
}

// Every copy of a result wipes its key when it dies, wherever it lives; so does a key's text.
TEST(SecureMemoryTest, AResultWipesItsKeyWhenDestroyed) {
    std::array<std::uint8_t, 32> key;
    key.fill('k');
    alignas(GeneratorResult) unsigned char storage[sizeof(GeneratorResult)];
    auto* r = new (storage) GeneratorResult(test::payloadOf(1), key, Network::btc);
    ASSERT_NE(std::search(storage, storage + sizeof storage, "kkkkkkkk", "kkkkkkkk" + 8), storage + sizeof storage);
    r->~GeneratorResult();
    const char* k = "kkkkkkkk";
    EXPECT_EQ(std::search(storage, storage + sizeof storage, k, k + 8), storage + sizeof storage);
}

// Decoding a key text yields the key's bytes; they, and the decoder's working buffers, live in
// memory kept out of dumps and wiped when freed.
TEST(SecureMemoryTest, DecodedKeysLieInSecureMemory) {
    const auto wif = crypto::base58Decode("KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn");
    ASSERT_TRUE(wif.has_value());
    EXPECT_TRUE(hasFlag(mappingFlags(wif->data()), "dd"));
    const auto hex = crypto::hexDecode(std::string(64, '7'));
    ASSERT_TRUE(hex.has_value());
    EXPECT_TRUE(hasFlag(mappingFlags(hex->data()), "dd"));
}

// A key, or a batch of them, is wiped where it dies.
TEST(SecureMemoryTest, ASecretValueWipesItselfWhenDestroyed) {
    using Batch = crypto::Secret<std::array<std::array<std::uint8_t, 32>, 4>>;
    alignas(Batch) unsigned char storage[sizeof(Batch)];
    auto* batch = new (storage) Batch;
    for (auto& key : *batch) key.fill(0xA5);
    ASSERT_EQ(std::count(storage, storage + sizeof storage, 0xA5), static_cast<long>(sizeof storage));
    batch->~Batch();
    EXPECT_EQ(std::count(storage, storage + sizeof storage, 0), static_cast<long>(sizeof storage));
}

// Run in a child: the test process itself stays dumpable for the sanitizers' own tools.
TEST(SecureMemoryTest, HardenedProcessIsNotDumpable) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool before = ::prctl(PR_GET_DUMPABLE) == 1;
        crypto::hardenProcess();
        ::_exit(before && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
