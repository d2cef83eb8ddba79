// The report cipher: AES (FIPS-197) for 128-, 192- and 256-bit keys, a mode layer for ECB, CBC,
// OFB and CFB with optional PKCS#7 padding, and the whole-buffer operations the reports use.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

namespace aes {

enum Mode : int32_t { ECB = 1, CBC = 2, OFB = 3, CFB = 4 };
enum Padding : int32_t { PaddingNone = 1, PaddingPKCS7 = 2 };

enum Result : int {
    Ok = 0,
    ErrModeOrBuffer = 0x1001, // unknown mode or padding, or input and output are one buffer
    ErrKeyLength = 0x1002,
    ErrPadding = 0x1003,      // the last decrypted block is not valid PKCS#7
    ErrPartialEncrypt = 0x1004,
    ErrPartialDecrypt = 0x1005,
};

struct KeySchedule {
    int32_t nk = 0;        // 4, 6 or 8 words of key
    uint32_t words[60] = {}; // 4 * (nk + 7) round-key words
};

struct Context {
    int32_t mode = ECB;
    int32_t padding = PaddingPKCS7;
    uint8_t iv[16] = {};
    uint8_t chain[16] = {};
    uint8_t pending[16] = {};
    uint32_t pendingCount = 0;
    KeySchedule key;
};

int AesSetEncryptKey(const uint8_t* key, size_t keyLength, Context& ctx);
int AesSetDecryptKey(const uint8_t* key, size_t keyLength, Context& ctx);
void AesEncryptBlock(const KeySchedule& ks, uint8_t block[16]);
void AesDecryptBlock(const KeySchedule& ks, uint8_t block[16]);

void aes_mode_init(int32_t mode, int32_t padding, const uint8_t* iv, Context& ctx);
int aes_encrypt_reset(Context& ctx);
int aes_decrypt_reset(Context& ctx);
// out must hold pendingCount + inLength bytes; outLength receives what was written.
int aes_encrypt_update(Context& ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t& outLength);
int aes_decrypt_update(Context& ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t& outLength);
// out must hold 16 bytes.
int aes_encrypt_final(Context& ctx, uint8_t* out, size_t& outLength);
int aes_decrypt_final(Context& ctx, uint8_t* out, size_t& outLength);

// ECB with PKCS#7 and a 16-byte key; 0 on success, -1 on any failure (out is then empty).
int aes_encrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const uint8_t* key16);
int aes_decrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const uint8_t* key16);
// The same with the key handed over as a 16-byte buffer.
int aes_encrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const std::array<uint8_t, 16>& key);
int aes_decrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const std::array<uint8_t, 16>& key);

} // namespace aes
