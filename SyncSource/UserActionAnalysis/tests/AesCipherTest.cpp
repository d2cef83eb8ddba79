#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <random>
#include <string>
#include <vector>

#include "SyncSource/UserActionAnalysis/AesCipher.h"

using namespace aes;
using Bytes = std::vector<uint8_t>;

namespace {
Bytes hex(const std::string& h)
{
    Bytes out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Runs the mode layer over the input, fed in pieces of the given sizes (cycled).
int run(bool encrypt, int mode, int padding, const Bytes& key, const Bytes& iv, const Bytes& in, Bytes& out,
        const std::vector<size_t>& pieces = {SIZE_MAX})
{
    Context ctx;
    aes_mode_init(mode, padding, iv.empty() ? nullptr : iv.data(), ctx);
    bool decKey = !encrypt && (mode == ECB || mode == CBC);
    int rc = decKey ? AesSetDecryptKey(key.data(), key.size(), ctx) : AesSetEncryptKey(key.data(), key.size(), ctx);
    if (rc)
        return rc;
    encrypt ? aes_encrypt_reset(ctx) : aes_decrypt_reset(ctx);
    out.assign(in.size() + 32, 0);
    size_t pos = 0, written = 0, k = 0;
    while (pos < in.size()) {
        size_t n = std::min(pieces[k++ % pieces.size()], in.size() - pos);
        size_t got = 0;
        rc = encrypt ? aes_encrypt_update(ctx, in.data() + pos, n, out.data() + written, got)
                     : aes_decrypt_update(ctx, in.data() + pos, n, out.data() + written, got);
        if (rc)
            return rc;
        pos += n;
        written += got;
    }
    size_t got = 0;
    rc = encrypt ? aes_encrypt_final(ctx, out.data() + written, got) : aes_decrypt_final(ctx, out.data() + written, got);
    out.resize(written + got);
    return rc;
}

const EVP_CIPHER* openssl(int mode, size_t keyLen)
{
    switch (mode) {
    case ECB: return keyLen == 16 ? EVP_aes_128_ecb() : keyLen == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case CBC: return keyLen == 16 ? EVP_aes_128_cbc() : keyLen == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case OFB: return keyLen == 16 ? EVP_aes_128_ofb() : keyLen == 24 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    default: return keyLen == 16 ? EVP_aes_128_cfb128() : keyLen == 24 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    }
}

Bytes opensslEncrypt(int mode, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, openssl(mode, key.size()), nullptr, key.data(), iv.data());
    Bytes out(in.size() + 32);
    int a = 0, b = 0;
    EVP_EncryptUpdate(c, out.data(), &a, in.data(), static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(c, out.data() + a, &b);
    EVP_CIPHER_CTX_free(c);
    out.resize(static_cast<size_t>(a + b));
    return out;
}
} // namespace

TEST(AesCipher, Fips197ExampleVectors)
{
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    struct Case { const char* key; const char* cipher; } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        Bytes key = hex(c.key), out;
        ASSERT_EQ(run(true, ECB, PaddingNone, key, {}, plain, out), 0);
        EXPECT_EQ(out, hex(c.cipher)) << c.key;
        Bytes back;
        ASSERT_EQ(run(false, ECB, PaddingNone, key, {}, out, back), 0);
        EXPECT_EQ(back, plain) << c.key;
    }
}

// The first block of each example of NIST SP 800-38A (F.1 to F.4, CFB as CFB128).
TEST(AesCipher, Sp80038aFirstBlocks)
{
    const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
    const char* keys[] = {"2b7e151628aed2a6abf7158809cf4f3c", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
                          "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"};
    struct Case { int mode; const char* expected[3]; } cases[] = {
        {ECB, {"3ad77bb40d7a3660a89ecaf32466ef97", "bd334f1d6e45f25ff712a214571fa5cc", "f3eed1bdb5d2a03c064b5a7e3db181f8"}},
        {CBC, {"7649abac8119b246cee98e9b12e9197d", "4f021db243bc633d7178183a9fa071e8", "f58c4c04d6e5f1ba779eabfb5f7bfbd6"}},
        {OFB, {"3b3fd92eb72dad20333449f8e83cfb4a", "cdc80d6fddf18cab34c25909c99a4174", "dc7e84bfda79164b7ecd8486985d3860"}},
        {CFB, {"3b3fd92eb72dad20333449f8e83cfb4a", "cdc80d6fddf18cab34c25909c99a4174", "dc7e84bfda79164b7ecd8486985d3860"}},
    };
    for (const auto& c : cases)
        for (int k = 0; k < 3; ++k) {
            Bytes out, back;
            ASSERT_EQ(run(true, c.mode, PaddingNone, hex(keys[k]), iv, plain, out), 0);
            EXPECT_EQ(out, hex(c.expected[k])) << "mode " << c.mode << " key " << k;
            ASSERT_EQ(run(false, c.mode, PaddingNone, hex(keys[k]), iv, out, back), 0);
            EXPECT_EQ(back, plain) << "mode " << c.mode << " key " << k;
        }
}

TEST(AesCipher, AgreesWithOpenSslOnRandomLengthsFedInPieces)
{
    std::mt19937 rng(20261221);
    for (int mode : {ECB, CBC, OFB, CFB})
        for (size_t keyLen : {16u, 24u, 32u})
            for (int round = 0; round < 20; ++round) {
                Bytes key(keyLen), iv(16), in(rng() % 300);
                for (auto* v : {&key, &iv, &in})
                    for (auto& b : *v)
                        b = static_cast<uint8_t>(rng());
                // Block modes pad; stream modes take any length unpadded.
                int padding = (mode == ECB || mode == CBC) ? PaddingPKCS7 : PaddingNone;
                std::vector<size_t> pieces = {1 + rng() % 7, 1 + rng() % 40, 16};
                Bytes out, back;
                ASSERT_EQ(run(true, mode, padding, key, iv, in, out, pieces), 0);
                EXPECT_EQ(out, opensslEncrypt(mode, key, iv, in)) << "mode " << mode << " len " << in.size();
                ASSERT_EQ(run(false, mode, padding, key, iv, out, back, pieces), 0);
                EXPECT_EQ(back, in);
            }
}

TEST(AesCipher, WholeBufferSizesAndPaddingErrors)
{
    const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes out;
    ASSERT_EQ(aes_encrypt_buffer(nullptr, 0, out, key.data()), 0);
    Bytes block16(16, 0x10), expected;
    ASSERT_EQ(run(true, ECB, PaddingNone, key, {}, block16, expected), 0);
    EXPECT_EQ(out, expected); // empty input: one block of sixteen 0x10 bytes

    for (auto [len, size] : {std::pair<size_t, size_t>{15, 16}, {16, 32}, {17, 32}, {100, 112}}) {
        Bytes in(len, 'x');
        ASSERT_EQ(aes_encrypt_buffer(in.data(), in.size(), out, key.data()), 0);
        EXPECT_EQ(out.size(), size) << len;
        Bytes back;
        ASSERT_EQ(aes_decrypt_buffer(out.data(), out.size(), back, key.data()), 0);
        EXPECT_EQ(back, in);
        // The pair that takes the key as a 16-byte buffer gives the same bytes.
        std::array<uint8_t, 16> keyBuffer;
        std::copy(key.begin(), key.end(), keyBuffer.begin());
        Bytes again, backAgain;
        ASSERT_EQ(aes_encrypt_buffer(in.data(), in.size(), again, keyBuffer), 0);
        EXPECT_EQ(again, out);
        ASSERT_EQ(aes_decrypt_buffer(again.data(), again.size(), backAgain, keyBuffer), 0);
        EXPECT_EQ(backAgain, in);
    }
    EXPECT_EQ(aes_encrypt_buffer(block16.data(), 16, out, nullptr), -1);
    EXPECT_TRUE(out.empty());

    Context ctx;
    EXPECT_EQ(AesSetEncryptKey(key.data(), 20, ctx), ErrKeyLength);

    // A last block whose padding byte decrypts to 0x00 or 0x11 is refused.
    for (uint8_t pad : {0x00, 0x11}) {
        Bytes plain(16, pad), cipher, back;
        ASSERT_EQ(run(true, ECB, PaddingNone, key, {}, plain, cipher), 0);
        EXPECT_EQ(run(false, ECB, PaddingPKCS7, key, {}, cipher, back), ErrPadding);
    }
    Bytes twenty(20, 1), back;
    EXPECT_EQ(run(false, ECB, PaddingPKCS7, key, {}, twenty, back), ErrPartialDecrypt);
    Bytes seventeen(17, 1);
    EXPECT_EQ(run(true, CBC, PaddingNone, key, Bytes(16), seventeen, back), ErrPartialEncrypt);
}

TEST(AesCipher, SameBufferAndModeChecks)
{
    const Bytes key(16, 7);
    Context ctx;
    aes_mode_init(ECB, PaddingPKCS7, nullptr, ctx);
    AesSetEncryptKey(key.data(), 16, ctx);
    aes_encrypt_reset(ctx);
    uint8_t buf[32] = {};
    size_t n = 0;
    EXPECT_EQ(aes_encrypt_update(ctx, buf, 10, buf, n), 0); // nothing produced yet
    EXPECT_EQ(aes_encrypt_update(ctx, buf, 10, buf, n), ErrModeOrBuffer);

    Context bad;
    aes_mode_init(9, PaddingPKCS7, nullptr, bad);
    AesSetEncryptKey(key.data(), 16, bad);
    EXPECT_EQ(aes_encrypt_final(bad, buf, n), ErrModeOrBuffer);

    // ECB ignores the initial vector.
    Bytes a, b, in(40, 3);
    ASSERT_EQ(run(true, ECB, PaddingPKCS7, key, Bytes(16, 1), in, a), 0);
    ASSERT_EQ(run(true, ECB, PaddingPKCS7, key, Bytes(16, 2), in, b), 0);
    EXPECT_EQ(a, b);
}
