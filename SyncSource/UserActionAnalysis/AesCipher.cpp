#include "AesCipher.h"

#include <cstring>
#include <mutex>

namespace aes {

namespace {

struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t rcon[10];
    uint32_t fwd[4][256];
    uint32_t rev[4][256];
};

uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | uint32_t(b3);
}
uint32_t rotr8(uint32_t w) { return (w >> 8) | (w << 24); }

// GF(2^8) tables from powers and logarithms of the generator 3, reduction 0x1B.
const Tables& tables()
{
    static Tables t;
    static std::once_flag once;
    std::call_once(once, [] {
        uint8_t pow[256], log[256] = {};
        uint8_t x = 1;
        for (int i = 0; i < 256; ++i) {
            pow[i] = x;
            log[x] = static_cast<uint8_t>(i);
            x = static_cast<uint8_t>(x ^ (x << 1) ^ ((x & 0x80) ? 0x1B : 0));
        }
        auto mul = [&](uint8_t a, uint8_t b) -> uint8_t {
            return (a && b) ? pow[(log[a] + log[b]) % 255] : 0;
        };
        uint8_t r = 1;
        for (int i = 0; i < 10; ++i) {
            t.rcon[i] = uint32_t(r) << 24;
            r = static_cast<uint8_t>((r << 1) ^ ((r & 0x80) ? 0x1B : 0));
        }
        for (int i = 0; i < 256; ++i) {
            uint8_t inv = i ? pow[255 - log[i]] : 0;
            uint8_t s = inv;
            for (int k = 1; k < 5; ++k)
                s ^= static_cast<uint8_t>((inv << k) | (inv >> (8 - k)));
            s ^= 0x63;
            t.sbox[i] = s;
            t.inv[s] = static_cast<uint8_t>(i);
        }
        for (int i = 0; i < 256; ++i) {
            uint8_t s = t.sbox[i];
            uint32_t f = word(mul(s, 2), s, s, mul(s, 3));
            uint8_t v = t.inv[i];
            uint32_t b = word(mul(v, 0x0E), mul(v, 0x09), mul(v, 0x0D), mul(v, 0x0B));
            for (int k = 0; k < 4; ++k) {
                t.fwd[k][i] = f;
                t.rev[k][i] = b;
                f = rotr8(f);
                b = rotr8(b);
            }
        }
    });
    return t;
}

uint32_t subWord(const Tables& t, uint32_t w)
{
    return word(t.sbox[w >> 24], t.sbox[(w >> 16) & 0xFF], t.sbox[(w >> 8) & 0xFF], t.sbox[w & 0xFF]);
}

int expand(const uint8_t* key, size_t len, KeySchedule& ks)
{
    if (!key || (len != 16 && len != 24 && len != 32))
        return ErrKeyLength;
    const Tables& t = tables();
    const int nk = static_cast<int>(len / 4);
    const int total = 4 * (nk + 7);
    ks.nk = nk;
    for (int i = 0; i < nk; ++i)
        ks.words[i] = word(key[4 * i], key[4 * i + 1], key[4 * i + 2], key[4 * i + 3]);
    for (int i = nk; i < total; ++i) {
        uint32_t w = ks.words[i - 1];
        if (i % nk == 0)
            w = subWord(t, (w << 8) | (w >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            w = subWord(t, w);
        ks.words[i] = ks.words[i - nk] ^ w;
    }
    return Ok;
}

uint32_t invMixColumn(const Tables& t, uint32_t w)
{
    // rev[] holds InvMixColumns of InvSubBytes; undo the substitution by indexing with sbox.
    return t.rev[0][t.sbox[w >> 24]] ^ t.rev[1][t.sbox[(w >> 16) & 0xFF]] ^ t.rev[2][t.sbox[(w >> 8) & 0xFF]] ^
           t.rev[3][t.sbox[w & 0xFF]];
}

void load(const uint8_t* b, uint32_t s[4])
{
    for (int c = 0; c < 4; ++c)
        s[c] = word(b[4 * c], b[4 * c + 1], b[4 * c + 2], b[4 * c + 3]);
}
void store(const uint32_t s[4], uint8_t* b)
{
    for (int c = 0; c < 4; ++c) {
        b[4 * c] = static_cast<uint8_t>(s[c] >> 24);
        b[4 * c + 1] = static_cast<uint8_t>(s[c] >> 16);
        b[4 * c + 2] = static_cast<uint8_t>(s[c] >> 8);
        b[4 * c + 3] = static_cast<uint8_t>(s[c]);
    }
}

void xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = a[i] ^ b[i];
}

bool validModes(const Context& ctx)
{
    return ctx.mode >= ECB && ctx.mode <= CFB && (ctx.padding == PaddingNone || ctx.padding == PaddingPKCS7);
}

bool sameBuffer(const uint8_t* in, size_t inLen, const uint8_t* out)
{
    return in == out || (out >= in && out < in + inLen);
}

void encryptOne(Context& ctx, const uint8_t* in, uint8_t* out)
{
    switch (ctx.mode) {
    case ECB:
        std::memcpy(out, in, 16);
        AesEncryptBlock(ctx.key, out);
        break;
    case CBC:
        xor16(out, in, ctx.chain);
        AesEncryptBlock(ctx.key, out);
        std::memcpy(ctx.chain, out, 16);
        break;
    case OFB:
        AesEncryptBlock(ctx.key, ctx.chain);
        xor16(out, in, ctx.chain);
        break;
    case CFB:
        AesEncryptBlock(ctx.key, ctx.chain);
        xor16(ctx.chain, ctx.chain, in);
        std::memcpy(out, ctx.chain, 16);
        break;
    }
}

void decryptOne(Context& ctx, const uint8_t* in, uint8_t* out)
{
    uint8_t c[16];
    std::memcpy(c, in, 16);
    switch (ctx.mode) {
    case ECB:
        std::memcpy(out, c, 16);
        AesDecryptBlock(ctx.key, out);
        break;
    case CBC:
        std::memcpy(out, c, 16);
        AesDecryptBlock(ctx.key, out);
        xor16(out, out, ctx.chain);
        std::memcpy(ctx.chain, c, 16);
        break;
    case OFB:
        AesEncryptBlock(ctx.key, ctx.chain);
        xor16(out, c, ctx.chain);
        break;
    case CFB:
        AesEncryptBlock(ctx.key, ctx.chain);
        xor16(out, c, ctx.chain);
        std::memcpy(ctx.chain, c, 16);
        break;
    }
}

// The stream modes' last partial block, the same in both directions but for what CFB feeds back.
void streamTail(Context& ctx, uint8_t* out, size_t& outLength)
{
    const uint32_t n = ctx.pendingCount;
    AesEncryptBlock(ctx.key, ctx.chain);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ctx.pending[i] ^ ctx.chain[i];
    outLength = n;
    ctx.pendingCount = 0;
}

} // namespace

int AesSetEncryptKey(const uint8_t* key, size_t keyLength, Context& ctx) { return expand(key, keyLength, ctx.key); }

int AesSetDecryptKey(const uint8_t* key, size_t keyLength, Context& ctx)
{
    KeySchedule enc;
    int rc = expand(key, keyLength, enc);
    if (rc != Ok)
        return rc;
    // Equivalent inverse cipher: round keys reversed, InvMixColumns on all but the outer two.
    const Tables& t = tables();
    const int rounds = enc.nk + 6;
    ctx.key.nk = enc.nk;
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c) {
            uint32_t w = enc.words[4 * (rounds - r) + c];
            ctx.key.words[4 * r + c] = (r == 0 || r == rounds) ? w : invMixColumn(t, w);
        }
    return Ok;
}

namespace {
// One pass of the cipher with the round tables. The forward rows shift left (state columns
// c + 1, c + 2, c + 3), the inverse rows right (c + 3, c + 2, c + 1).
void runRounds(const KeySchedule& ks, uint8_t block[16], const uint32_t (&table)[4][256], const uint8_t (&last)[256],
               bool inverse)
{
    const int o1 = inverse ? 3 : 1, o3 = inverse ? 1 : 3;
    const int rounds = ks.nk + 6;
    uint32_t s[4], n[4];
    load(block, s);
    for (int c = 0; c < 4; ++c)
        s[c] ^= ks.words[c];
    for (int r = 1; r < rounds; ++r) {
        for (int c = 0; c < 4; ++c)
            n[c] = table[0][s[c] >> 24] ^ table[1][(s[(c + o1) & 3] >> 16) & 0xFF] ^
                   table[2][(s[(c + 2) & 3] >> 8) & 0xFF] ^ table[3][s[(c + o3) & 3] & 0xFF] ^ ks.words[4 * r + c];
        std::memcpy(s, n, sizeof s);
    }
    for (int c = 0; c < 4; ++c)
        n[c] = word(last[s[c] >> 24], last[(s[(c + o1) & 3] >> 16) & 0xFF], last[(s[(c + 2) & 3] >> 8) & 0xFF],
                    last[s[(c + o3) & 3] & 0xFF]) ^
               ks.words[4 * rounds + c];
    store(n, block);
}
} // namespace

void AesEncryptBlock(const KeySchedule& ks, uint8_t block[16])
{
    const Tables& t = tables();
    runRounds(ks, block, t.fwd, t.sbox, false);
}

void AesDecryptBlock(const KeySchedule& ks, uint8_t block[16])
{
    const Tables& t = tables();
    runRounds(ks, block, t.rev, t.inv, true);
}

void aes_mode_init(int32_t mode, int32_t padding, const uint8_t* iv, Context& ctx)
{
    ctx.mode = mode;
    ctx.padding = padding;
    if (iv)
        std::memcpy(ctx.iv, iv, 16);
    else
        std::memset(ctx.iv, 0, 16);
}

int aes_encrypt_reset(Context& ctx)
{
    ctx.pendingCount = 0;
    if (ctx.mode != ECB)
        std::memcpy(ctx.chain, ctx.iv, 16);
    return Ok;
}

int aes_decrypt_reset(Context& ctx) { return aes_encrypt_reset(ctx); }

namespace {
// The update step of both directions. Encryption keeps at most 15 bytes pending; decryption
// always keeps the last block (1 to 16 bytes) for the final step, which checks its padding.
int update(Context& ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t& outLength, bool encrypt)
{
    outLength = 0;
    if (!validModes(ctx))
        return ErrModeOrBuffer;
    const size_t keep = encrypt ? 15 : 16; // most bytes that may stay pending
    const size_t total = ctx.pendingCount + inLength;
    if (total <= keep) {
        if (inLength)
            std::memcpy(ctx.pending + ctx.pendingCount, in, inLength);
        ctx.pendingCount = static_cast<uint32_t>(total);
        return Ok;
    }
    if (sameBuffer(in, inLength, out))
        return ErrModeOrBuffer;
    auto process = encrypt ? encryptOne : decryptOne;
    size_t used = 16 - ctx.pendingCount;
    std::memcpy(ctx.pending + ctx.pendingCount, in, used);
    process(ctx, ctx.pending, out);
    outLength = 16;
    while (inLength - used > keep) {
        process(ctx, in + used, out + outLength);
        used += 16;
        outLength += 16;
    }
    ctx.pendingCount = static_cast<uint32_t>(inLength - used);
    std::memcpy(ctx.pending, in + used, ctx.pendingCount);
    return Ok;
}
} // namespace

int aes_encrypt_update(Context& ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t& outLength)
{
    return update(ctx, in, inLength, out, outLength, true);
}

int aes_decrypt_update(Context& ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t& outLength)
{
    return update(ctx, in, inLength, out, outLength, false);
}

int aes_encrypt_final(Context& ctx, uint8_t* out, size_t& outLength)
{
    outLength = 0;
    if (!validModes(ctx))
        return ErrModeOrBuffer;
    const uint32_t n = ctx.pendingCount;
    if (ctx.mode == ECB || ctx.mode == CBC) {
        if (ctx.padding == PaddingNone) {
            return n == 0 ? Ok : ErrPartialEncrypt;
        }
        std::memset(ctx.pending + n, static_cast<int>(16 - n), 16 - n);
        encryptOne(ctx, ctx.pending, out);
        ctx.pendingCount = 0;
        outLength = 16;
        return Ok;
    }
    if (ctx.mode == OFB) {
        streamTail(ctx, out, outLength);
        return Ok;
    }
    // CFB: V = E(V) xor the pending bytes; the output is the first n bytes of V.
    AesEncryptBlock(ctx.key, ctx.chain);
    for (uint32_t i = 0; i < n; ++i) {
        ctx.chain[i] ^= ctx.pending[i];
        out[i] = ctx.chain[i];
    }
    outLength = n;
    ctx.pendingCount = 0;
    return Ok;
}

int aes_decrypt_final(Context& ctx, uint8_t* out, size_t& outLength)
{
    outLength = 0;
    if (!validModes(ctx))
        return ErrModeOrBuffer;
    const uint32_t n = ctx.pendingCount;
    if (ctx.mode == ECB || ctx.mode == CBC) {
        if (n == 0)
            return Ok;
        if (n != 16)
            return ErrPartialDecrypt;
        uint8_t block[16];
        decryptOne(ctx, ctx.pending, block);
        ctx.pendingCount = 0;
        if (ctx.padding == PaddingNone) {
            std::memcpy(out, block, 16);
            outLength = 16;
            return Ok;
        }
        const uint8_t p = block[15];
        if (p < 1 || p > 16)
            return ErrPadding;
        for (int i = 16 - p; i < 16; ++i)
            if (block[i] != p)
                return ErrPadding;
        std::memcpy(out, block, 16 - p);
        outLength = 16u - p;
        return Ok;
    }
    // OFB and CFB both xor the pending bytes with E(V).
    streamTail(ctx, out, outLength);
    return Ok;
}

namespace {
int runBuffer(bool encrypt, const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const uint8_t* key16)
{
    out.clear();
    if (!key16 || (!in && inLength))
        return -1;
    Context ctx;
    aes_mode_init(ECB, PaddingPKCS7, nullptr, ctx);
    int rc = encrypt ? AesSetEncryptKey(key16, 16, ctx) : AesSetDecryptKey(key16, 16, ctx);
    if (rc != Ok)
        return -1;
    std::vector<uint8_t> buf(inLength + 32);
    size_t a = 0, b = 0;
    (void)aes_encrypt_reset(ctx);
    rc = encrypt ? aes_encrypt_update(ctx, in, inLength, buf.data(), a) : aes_decrypt_update(ctx, in, inLength, buf.data(), a);
    if (rc == Ok)
        rc = encrypt ? aes_encrypt_final(ctx, buf.data() + a, b) : aes_decrypt_final(ctx, buf.data() + a, b);
    if (rc != Ok)
        return -1;
    buf.resize(a + b);
    out = std::move(buf);
    return 0;
}
} // namespace

int aes_encrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const uint8_t* key16)
{
    return runBuffer(true, in, inLength, out, key16);
}

int aes_decrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const uint8_t* key16)
{
    return runBuffer(false, in, inLength, out, key16);
}

int aes_encrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const std::array<uint8_t, 16>& key)
{
    return runBuffer(true, in, inLength, out, key.data());
}

int aes_decrypt_buffer(const uint8_t* in, size_t inLength, std::vector<uint8_t>& out, const std::array<uint8_t, 16>& key)
{
    return runBuffer(false, in, inLength, out, key.data());
}

} // namespace aes
