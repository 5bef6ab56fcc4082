// SPDX-License-Identifier: MIT
#include "core/crypto/key_encryption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>

#include "core/crypto/encoding.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secret.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {

// What a file from outside may make us spend: twice geth's standard scrypt (n 2^18, r 8, p 1,
// 256 MiB and about a second), in memory and in work alike. Wallets write that or less (ethers
// n 2^17, MyEtherWallet n 2^13, geth's light setting n 2^12 with p 6); a file asking for more
// would hold a line for minutes or take gigabytes, p multiplying both.
constexpr std::uint64_t scryptMemory(std::uint64_t n, std::uint64_t r, std::uint64_t p) {
    return 128 * r * n + 128 * r * p;
}
constexpr ScryptParams kGethStandard{};
constexpr std::uint64_t kMaxScryptMemory = 2 * scryptMemory(kGethStandard.n, kGethStandard.r, kGethStandard.p);
constexpr std::uint64_t kMaxScryptWork = 2 * kGethStandard.n * kGethStandard.r * kGethStandard.p;
constexpr std::int64_t kMaxPbkdf2Rounds = 10'000'000;
// A keystore file is half a kilobyte; a larger text is not one, and is not parsed.
constexpr std::size_t kMaxKeystoreText = 64 * 1024;

constexpr std::uint64_t kBip38N = 16384;
constexpr std::uint32_t kBip38R = 8;
constexpr std::uint32_t kBip38P = 8;
constexpr std::uint8_t kBip38Compressed = 0xE0;
constexpr std::uint8_t kBip38Uncompressed = 0xC0;
constexpr std::size_t kBip38Payload = 39;  // 0x01 0x42, flag, address hash, two AES blocks

void wipe(QString& s) {
    if (!s.isEmpty())
        secureWipe(std::span(reinterpret_cast<std::uint8_t*>(s.data()), static_cast<std::size_t>(s.size()) * sizeof(QChar)));
    s.clear();
}

void wipe(QByteArray& b) {
    if (!b.isEmpty()) secureWipe(std::span(reinterpret_cast<std::uint8_t*>(b.data()), static_cast<std::size_t>(b.size())));
    b.clear();
}

bool isUtf8(std::string_view text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

/**
 * `utf8` in Unicode normal form `form`, or nullopt when it is not UTF-8. ASCII is its own normal
 * form and never leaves our wiped memory; other text passes through QString, whose buffers we
 * overwrite afterwards (Qt's own scratch space during normalisation is beyond our reach).
 */
std::optional<SecretText> normalForm(std::string_view utf8, QString::NormalizationForm form) {
    SecretText out;
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(utf8.begin(), utf8.end());
        return out;
    }
    // Stateless: a sequence cut short at the end is an error, not a state kept for more input;
    // ConvertInitialBom: a leading U+FEFF belongs to the passphrase, not a mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    if (decoder.hasError()) {
        wipe(text);
        return std::nullopt;
    }
    QString normal = text.normalized(form);
    QByteArray bytes = normal.toUtf8();
    out.assign(bytes.begin(), bytes.end());
    // `normal` may share `text`'s buffer; wiping it first detaches it, then `text` owns the original.
    wipe(bytes);
    wipe(normal);
    wipe(text);
    return out;
}

/**
 * The forms a keystore's passphrase is tried in, in order: the bytes as given (geth and most
 * tools), normal form C (this program's files before it wrote the bytes as given), normal form
 * KC (ethers); each once, so plain ASCII costs one KDF.
 */
std::vector<SecretText> keystorePassphrases(std::string_view passphrase) {
    std::vector<SecretText> forms;
    forms.emplace_back(passphrase.begin(), passphrase.end());
    for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_KC}) {
        auto normal = normalForm(passphrase, form);
        if (normal && std::ranges::find(forms, *normal) == forms.end()) forms.push_back(std::move(*normal));
    }
    return forms;
}

/** scrypt's own bound, which OpenSSL keeps: N a power of two, N < 2^(16·r). Some early files (r 1, N 2^18) break it. */
bool scryptWithinBound(std::uint64_t n, std::uint64_t r) {
    return n >= 2 && (n & (n - 1)) == 0 && r >= 1 && (r >= 4 || n < std::uint64_t{1} << (16 * r));
}

/** scrypt into `out`; the parameters are checked by the caller. */
void scrypt(std::span<const char> passphrase, std::span<const std::uint8_t> salt, std::uint64_t n,
            std::uint64_t r, std::uint64_t p, std::span<std::uint8_t> out) {
    // OpenSSL refuses more than 32 MiB unless told otherwise; this is what it will ask for
    // (V and B), with a mebibyte to spare.
    const std::uint64_t memory = 128 * r * (n + 2) + 128 * r * p + (std::uint64_t{1} << 20);
    static const char empty = 0;
    if (EVP_PBE_scrypt(passphrase.empty() ? &empty : passphrase.data(), passphrase.size(), salt.data(),
                       salt.size(), n, r, p, memory, out.data(), out.size()) != 1)
        throw std::runtime_error("scrypt failed in OpenSSL");
}

void pbkdf2Sha256(std::span<const char> passphrase, std::span<const std::uint8_t> salt, int rounds,
                  std::span<std::uint8_t> out) {
    static const char empty = 0;
    if (PKCS5_PBKDF2_HMAC(passphrase.empty() ? &empty : passphrase.data(), static_cast<int>(passphrase.size()),
                          salt.data(), static_cast<int>(salt.size()), rounds, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed in OpenSSL");
}

/** One pass of `cipher` over `in`, without padding; the context wipes its key schedule when freed. */
void runCipher(const EVP_CIPHER* cipher, bool encrypt, std::span<const std::uint8_t> key, const std::uint8_t* iv,
               std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    int len = 0;
    int last = 0;
    if (!ctx || static_cast<std::size_t>(EVP_CIPHER_key_length(cipher)) != key.size() || out.size() != in.size() ||
        EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + len, &last) != 1 ||
        static_cast<std::size_t>(len + last) != out.size())
        throw std::runtime_error("AES failed in OpenSSL");
}

/**
 * The P2PKH address BIP38 hashes, of the compressed key or of the uncompressed one, under the
 * network's version byte: another chain's BIP38 salts its own addresses.
 */
std::string bip38Address(Network network, std::span<const std::uint8_t, 32> key, bool compressed) {
    const UncompressedPoint point = publicKey(key);
    std::array<std::uint8_t, 33> shortPoint{};
    shortPoint[0] = static_cast<std::uint8_t>(0x02 | (point[64] & 1));
    std::copy(point.begin() + 1, point.begin() + 33, shortPoint.begin() + 1);
    const Digest20 h = compressed ? hash160(shortPoint) : hash160(point);
    std::array<std::uint8_t, 21> payload{networkInfo(network).bip38Version};
    std::copy(h.begin(), h.end(), payload.begin() + 1);
    char text[2 * (payload.size() + 4)];
    return {text, base58CheckEncode(payload, text)};
}

/** Throws unless `network`'s keys are kept as BIP38: its salt would hash no address of theirs. */
void requireBip38(Network network) {
    switch (networkInfo(network).encryptedForm) {
    case EncryptedForm::bip38: return;
    case EncryptedForm::keystore: break;
    }
    throw std::invalid_argument("BIP38: " + std::string(displayName(network)) + " keys are not kept as BIP38");
}

std::array<std::uint8_t, 4> addressHash(std::string_view address) {
    const Digest32 d = sha256d({reinterpret_cast<const std::uint8_t*>(address.data()), address.size()});
    return {d[0], d[1], d[2], d[3]};
}

/** scrypt's 64 bytes for a BIP38 record: the mask for the key, then the AES-256 key. */
Secret<std::array<std::uint8_t, 64>> bip38Derived(const SecretText& passphrase, std::span<const std::uint8_t, 4> salt) {
    Secret<std::array<std::uint8_t, 64>> derived;
    scrypt(passphrase, salt, kBip38N, kBip38R, kBip38P, derived);
    return derived;
}

/** Keccak-256 of the derived key's second half and the ciphertext. */
Digest32 keystoreMac(std::span<const std::uint8_t, 32> derivedKey, std::span<const std::uint8_t, 32> ciphertext) {
    Secret<std::array<std::uint8_t, 48>> body;
    std::copy(derivedKey.begin() + 16, derivedKey.end(), body.begin());
    std::copy(ciphertext.begin(), ciphertext.end(), body.begin() + 16);
    Keccak256 keccak;
    return keccak(body);
}

/** A field's bytes from hexadecimal digits, or nullopt when it is missing, not text, or another length. */
std::optional<SecretBytes> hexField(const QJsonObject& object, const char* name, std::size_t length) {
    const QJsonValue value = object.value(QLatin1StringView(name));
    if (!value.isString()) return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    auto bytes = hexDecode({text.constData(), static_cast<std::size_t>(text.size())});
    if (!bytes || (length != 0 && bytes->size() != length)) return std::nullopt;
    return bytes;
}

/** A whole number field, or -1 when it is missing or not a whole number. */
std::int64_t intField(const QJsonObject& object, const char* name) {
    return object.value(QLatin1StringView(name)).toInteger(-1);
}

DecryptedKey failure(DecryptError error) {
    DecryptedKey out;
    out.error = error;
    return out;
}

/** How a keystore's key is derived from its passphrase, as read and checked from kdfparams. */
struct KeystoreKdf {
    bool isScrypt = true;
    std::uint64_t n = 0, r = 0, p = 0;
    int rounds = 0;
    SecretBytes salt;

    void derive(std::span<const char> passphrase, std::span<std::uint8_t, 32> out) const {
        // Both KDFs end in PBKDF2, whose output blocks do not depend on the length asked for:
        // the first 32 bytes are the same whatever dklen (at least 32) the file names.
        if (isScrypt) scrypt(passphrase, salt, n, r, p, out);
        else pbkdf2Sha256(passphrase, salt, rounds, out);
    }
};

/** The KDF of a keystore's crypto object, or the error that refuses it. */
std::optional<DecryptError> readKdf(const QJsonObject& crypto, KeystoreKdf& kdf) {
    const QJsonValue name = crypto.value(QLatin1StringView("kdf"));
    const QJsonValue params = crypto.value(QLatin1StringView("kdfparams"));
    if (!name.isString() || !params.isObject()) return DecryptError::malformed;
    const QJsonObject p = params.toObject();
    auto salt = hexField(p, "salt", 0);
    const std::int64_t dklen = intField(p, "dklen");
    if (!salt || salt->empty() || salt->size() > 1024 || dklen < 32) return DecryptError::malformed;
    kdf.salt = std::move(*salt);
    if (name.toString() == QLatin1StringView("scrypt")) {
        const std::int64_t n = intField(p, "n"), r = intField(p, "r"), pp = intField(p, "p");
        if (n < 2 || r < 1 || pp < 1) return DecryptError::malformed;
        kdf.isScrypt = true;
        kdf.n = static_cast<std::uint64_t>(n);
        kdf.r = static_cast<std::uint64_t>(r);
        kdf.p = static_cast<std::uint64_t>(pp);
        if ((kdf.n & (kdf.n - 1)) != 0) return DecryptError::malformed;
        if (!scryptWithinBound(kdf.n, kdf.r)) return DecryptError::unsupported;
        const bool fits = kdf.r <= UINT32_MAX && kdf.p <= UINT32_MAX &&
                          keystoreCostAccepted({kdf.n, static_cast<std::uint32_t>(kdf.r), static_cast<std::uint32_t>(kdf.p)});
        return fits ? std::nullopt : std::optional(DecryptError::tooCostly);
    }
    if (name.toString() == QLatin1StringView("pbkdf2")) {
        const std::int64_t c = intField(p, "c");
        if (c < 1) return DecryptError::malformed;
        if (p.value(QLatin1StringView("prf")).toString() != QLatin1StringView("hmac-sha256"))
            return DecryptError::unsupported;
        if (c > kMaxPbkdf2Rounds) return DecryptError::tooCostly;
        kdf.isScrypt = false;
        kdf.rounds = static_cast<int>(c);
        return std::nullopt;
    }
    return DecryptError::unsupported;
}

/** The 20 address bytes of the optional address field ("0x" allowed), or the error it earns. */
std::optional<DecryptError> readAddress(const QJsonObject& root, std::optional<SecretBytes>& address) {
    const QJsonValue value = root.value(QLatin1StringView("address"));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) return DecryptError::malformed;
    QString text = value.toString();
    if (text.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive)) text.remove(0, 2);
    const QByteArray digits = text.toLatin1();
    address = hexDecode({digits.constData(), static_cast<std::size_t>(digits.size())});
    if (!address || address->size() != 20) return DecryptError::malformed;
    return std::nullopt;
}

}  // namespace

bool keystoreCostAccepted(const ScryptParams& params) noexcept {
    const std::uint64_t n = params.n, r = params.r, p = params.p;
    if (n == 0 || r == 0 || p == 0) return false;
    // Work first, by division: within it no product overflows, nor the memory sum after it.
    if (n > kMaxScryptWork || r > kMaxScryptWork / n || p > kMaxScryptWork / (n * r)) return false;
    return scryptMemory(n, r, p) <= kMaxScryptMemory;
}

std::string_view describe(DecryptError error) noexcept {
    switch (error) {
    case DecryptError::malformed: return "not a well-formed encrypted key";
    case DecryptError::unsupported: return "an encrypted key of a kind this program does not open";
    case DecryptError::tooCostly:
        return "a keystore whose KDF costs more than this program spends on a key: at most twice geth's "
               "standard scrypt (512 MiB of memory, n*r*p 4194304) or ten million PBKDF2 rounds";
    case DecryptError::passphraseNotUtf8: return "the passphrase is not UTF-8 text";
    case DecryptError::wrongPassphrase: return "wrong passphrase (or a damaged encrypted key)";
    case DecryptError::addressMismatch: return "the key opens, but derives to another address than the one the file names";
    }
    return "unknown error";
}

std::string encryptBip38(Network network, std::span<const std::uint8_t, 32> key, std::string_view passphrase) {
    requireBip38(network);
    if (!isValidPrivateKey(key)) throw std::invalid_argument("encryptBip38: not a valid secp256k1 key");
    const auto pass = normalForm(passphrase, QString::NormalizationForm_C);
    if (!pass) throw std::invalid_argument("encryptBip38: the passphrase is not UTF-8");

    const auto salt = addressHash(bip38Address(network, key, true));
    const auto derived = bip38Derived(*pass, salt);
    Secret<std::array<std::uint8_t, 32>> masked;
    for (std::size_t i = 0; i < 32; ++i) masked[i] = static_cast<std::uint8_t>(key[i] ^ derived[i]);

    std::array<std::uint8_t, kBip38Payload> payload{0x01, 0x42, kBip38Compressed};
    std::copy(salt.begin(), salt.end(), payload.begin() + 3);
    // ECB is the two halves each enciphered alone, as BIP38 asks.
    runCipher(EVP_aes_256_ecb(), true, std::span(derived).subspan<32>(), nullptr, masked,
              std::span(payload).subspan<7>());
    char text[2 * (kBip38Payload + 4)];
    return {text, base58CheckEncode(payload, text)};
}

DecryptedKey decryptBip38(Network network, std::string_view text, std::string_view passphrase) {
    requireBip38(network);
    const auto raw = base58Decode(text);
    if (!raw || raw->size() != kBip38Payload + 4) return failure(DecryptError::malformed);
    const std::span<const std::uint8_t> payload(raw->data(), kBip38Payload);
    const Digest32 check = sha256d(payload);
    if (!std::equal(check.begin(), check.begin() + 4, raw->begin() + kBip38Payload))
        return failure(DecryptError::malformed);
    if (payload[0] != 0x01 || (payload[1] != 0x42 && payload[1] != 0x43)) return failure(DecryptError::malformed);
    if (payload[1] == 0x43) return failure(DecryptError::unsupported);  // EC-multiplied
    if (payload[2] != kBip38Compressed && payload[2] != kBip38Uncompressed) return failure(DecryptError::unsupported);

    const auto pass = normalForm(passphrase, QString::NormalizationForm_C);
    if (!pass) return failure(DecryptError::passphraseNotUtf8);
    const std::span<const std::uint8_t, 4> salt = payload.subspan<3, 4>();
    const auto derived = bip38Derived(*pass, salt);

    DecryptedKey out;
    out.compressed = payload[2] == kBip38Compressed;
    runCipher(EVP_aes_256_ecb(), false, std::span(derived).subspan<32>(), nullptr, payload.subspan<7>(), out.key);
    for (std::size_t i = 0; i < 32; ++i) out.key[i] = static_cast<std::uint8_t>(out.key[i] ^ derived[i]);
    // The encryptor hashed the address of a valid key; another key cannot be the one it had.
    if (!isValidPrivateKey(out.key) ||
        !std::ranges::equal(addressHash(bip38Address(network, out.key, out.compressed)), salt)) {
        out.key = {};
        out.error = DecryptError::wrongPassphrase;
    }
    return out;
}

std::string encryptKeystore(std::span<const std::uint8_t, 32> key, std::string_view passphrase, ScryptParams params) {
    if (!isValidPrivateKey(key)) throw std::invalid_argument("encryptKeystore: not a valid secp256k1 key");
    if (!scryptWithinBound(params.n, params.r) || !keystoreCostAccepted(params))
        throw std::invalid_argument("encryptKeystore: scrypt parameters out of range");
    if (!isUtf8(passphrase)) throw std::invalid_argument("encryptKeystore: the passphrase is not UTF-8");

    std::array<std::uint8_t, 32> salt{};
    std::array<std::uint8_t, 16> iv{};
    std::array<std::uint8_t, 16> uuid{};
    fillRandom(salt);
    fillRandom(iv);
    fillRandom(uuid);
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4: random
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant

    Secret<std::array<std::uint8_t, 32>> derivedKey;
    scrypt(passphrase, salt, params.n, params.r, params.p, derivedKey);
    std::array<std::uint8_t, 32> ciphertext{};
    runCipher(EVP_aes_128_ctr(), true, std::span(derivedKey).first<16>(), iv.data(), key, ciphertext);
    const Digest32 mac = keystoreMac(derivedKey, ciphertext);

    const auto hex = [](std::span<const std::uint8_t> bytes) { return QString::fromStdString(hexEncode(bytes)); };
    std::string id = hexEncode(uuid);
    for (std::size_t at : {20u, 16u, 12u, 8u}) id.insert(at, 1, '-');

    const QJsonObject kdfparams{{"dklen", 32},
                                {"n", static_cast<double>(params.n)},
                                {"p", static_cast<double>(params.p)},
                                {"r", static_cast<double>(params.r)},
                                {"salt", hex(salt)}};
    const QJsonObject crypto{{"cipher", "aes-128-ctr"},
                             {"cipherparams", QJsonObject{{"iv", hex(iv)}}},
                             {"ciphertext", hex(ciphertext)},
                             {"kdf", "scrypt"},
                             {"kdfparams", kdfparams},
                             {"mac", hex(mac)}};
    const QJsonObject root{{"address", hex(addressPayload(Network::eth, publicKey(key)))},
                           {"crypto", crypto},
                           {"id", QString::fromStdString(id)},
                           {"version", 3}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

DecryptedKey decryptKeystore(std::string_view json, std::string_view passphrase) {
    if (json.size() > kMaxKeystoreText) return failure(DecryptError::malformed);
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return failure(DecryptError::malformed);
    const QJsonObject root = doc.object();

    const QJsonValue version = root.value(QLatin1StringView("version"));
    if (!version.isDouble()) return failure(DecryptError::malformed);
    if (version.toInteger(-1) != 3) return failure(DecryptError::unsupported);
    // Some wallets wrote "Crypto"; geth reads either, its JSON keys being case-blind.
    QJsonValue cryptoValue = root.value(QLatin1StringView("crypto"));
    if (cryptoValue.isUndefined()) cryptoValue = root.value(QLatin1StringView("Crypto"));
    if (!cryptoValue.isObject()) return failure(DecryptError::malformed);
    const QJsonObject crypto = cryptoValue.toObject();

    const QJsonValue cipher = crypto.value(QLatin1StringView("cipher"));
    if (!cipher.isString()) return failure(DecryptError::malformed);
    if (cipher.toString() != QLatin1StringView("aes-128-ctr")) return failure(DecryptError::unsupported);
    const auto iv = hexField(crypto.value(QLatin1StringView("cipherparams")).toObject(), "iv", 16);
    const auto ciphertext = hexField(crypto, "ciphertext", 32);
    const auto mac = hexField(crypto, "mac", 32);
    if (!iv || !ciphertext || !mac) return failure(DecryptError::malformed);
    KeystoreKdf kdf;
    if (const auto error = readKdf(crypto, kdf)) return failure(*error);
    std::optional<SecretBytes> address;
    if (const auto error = readAddress(root, address)) return failure(*error);

    const std::span<const std::uint8_t, 32> sealed(ciphertext->data(), 32);
    Secret<std::array<std::uint8_t, 32>> derivedKey;
    const auto opens = [&](const SecretText& pass) {
        kdf.derive(pass, derivedKey);
        const Digest32 expectedMac = keystoreMac(derivedKey, sealed);
        return CRYPTO_memcmp(expectedMac.data(), mac->data(), expectedMac.size()) == 0;
    };
    if (!std::ranges::any_of(keystorePassphrases(passphrase), opens)) return failure(DecryptError::wrongPassphrase);

    DecryptedKey out;
    runCipher(EVP_aes_128_ctr(), false, std::span(derivedKey).first<16>(), iv->data(), sealed, out.key);
    if (!isValidPrivateKey(out.key)) return failure(DecryptError::malformed);
    if (address && !std::ranges::equal(addressPayload(Network::eth, publicKey(out.key)), *address))
        return failure(DecryptError::addressMismatch);
    return out;
}

std::string keystoreFileName(std::chrono::system_clock::time_point created, std::string_view addressText) {
    std::string address(addressText);
    const bool ethereum = address.size() == 42 && address.starts_with("0x");
    if (ethereum) {
        address.erase(0, 2);
        std::ranges::transform(address, address.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
    }
    if (address.empty() ||
        !std::ranges::all_of(address, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
        throw std::invalid_argument("keystoreFileName: the address is not letters and digits");

    using namespace std::chrono;
    const auto day = floor<days>(created);
    const year_month_day date{day};
    const hh_mm_ss time{floor<nanoseconds>(created - day)};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "UTC--%04d-%02u-%02uT%02d-%02d-%02d.%09lldZ--", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
    return stamp + address + ".json";
}

}  // namespace orlim::crypto
