// OpenPGP messages, keys and signatures: a plausible run of packets (RFC 4880) at the start.
#include "file_support/file_other/carve_module.h"

#include <algorithm>
#include <array>

namespace {

using namespace carve;

constexpr size_t kMaxTags = 16;

bool publicKeyAlgorithm(uint8_t a) { return a == 1 || a == 2 || a == 3 || a == 16 || a == 17 || a == 20; }
bool symmetricAlgorithm(uint8_t a) { return (a >= 1 && a <= 4) || (a >= 7 && a <= 10); }

// A new-format length at `at`: its value, the bytes it takes and whether it is a partial body.
struct PacketLength {
    uint64_t length = 0;
    uint32_t bytes = 0; // 0: not readable
    bool partial = false;
};

PacketLength gpg_packet_length(platform::ByteView b, uint64_t at)
{
    if (!b.has(at, 1))
        return {};
    const uint8_t c = b.u8(at);
    if (c < 192)
        return {c, 1, false};
    if (c < 224)
        return b.has(at + 1, 1) ? PacketLength{uint64_t(c - 192) * 256 + b.u8(at + 1) + 192, 2, false} : PacketLength{};
    if (c == 255)
        return b.has(at + 1, 4) ? PacketLength{b.be32(at + 1), 5, false} : PacketLength{};
    return {uint64_t(1) << (c & 0x1F), 1, true};
}

// The checks of one packet's body by its tag; `count` packets came before it.
bool bodyPlausible(platform::ByteView buffer, uint64_t at, uint64_t length, uint8_t tag, size_t count,
                   const std::array<uint8_t, kMaxTags>& tags, uint32_t bufferSize)
{
    const platform::ByteView body = buffer.from(at);
    auto earlierSessionKey = [&] {
        return std::any_of(tags.begin(), tags.begin() + std::min(count, kMaxTags),
                           [](uint8_t t) { return t == 1 || t == 3; });
    };
    switch (tag) {
    case 1: { // public-key encrypted session key
        if (!body.has(0, 12) || body.u8(0) != 3 || !publicKeyAlgorithm(body.u8(9)))
            return false;
        const uint32_t bits = body.be16(10);
        if (bits > 16384)
            return false;
        const uint64_t a = (bits + 7) / 8;
        if (a == 0 || a + 12 > length)
            return false;
        if ((body.u8(9) == 16 || body.u8(9) == 20) && at + a + 14 < bufferSize) {
            if (!body.has(a + 12, 2))
                return false;
            const uint64_t b = (uint64_t(body.be16(a + 12)) + 7) / 8;
            if (b == 0 || a + b + 14 > length)
                return false;
        }
        return true;
    }
    case 2: // signature
        if (body.u8(0) == 4)
            return body.has(2, 1) && publicKeyAlgorithm(body.u8(2));
        if (body.u8(0) == 3)
            return body.has(15, 1) && body.u8(1) == 5 && publicKeyAlgorithm(body.u8(15));
        return false;
    case 3: // symmetric-key encrypted session key
        return body.has(0, 3) && body.u8(0) == 4 && symmetricAlgorithm(body.u8(1)) &&
               (body.u8(2) == 0 || body.u8(2) == 1 || body.u8(2) == 3);
    case 4: // one-pass signature
        return body.has(0, 2) && body.u8(0) == 3 && symmetricAlgorithm(body.u8(1));
    case 5:
    case 6:
    case 7:
    case 14: // key packets
        if (body.u8(0) == 2 || body.u8(0) == 3)
            return body.has(7, 1) && publicKeyAlgorithm(body.u8(7));
        if (body.u8(0) == 4)
            return body.has(5, 1) && publicKeyAlgorithm(body.u8(5));
        return false;
    case 9: // symmetrically encrypted data
        return count > 0 && earlierSessionKey();
    case 10: // marker
        return count == 0;
    case 18: // integrity-protected data
        return body.has(0, 1) && body.u8(0) == 1 && count > 0 && earlierSessionKey();
    default:
        return true;
    }
}

int header_check_gpg(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const uint64_t end = in.buffer_size > 20 ? in.buffer_size - 20 : 0;
    std::array<uint8_t, kMaxTags> tags = {};
    uint64_t pos = 0;
    size_t count = 0;
    bool partial = false;
    while (pos < end && count < kMaxTags) {
        PacketLength len;
        uint64_t header = 0;
        bool last = false;
        const bool continues = partial;
        if (continues) {
            len = gpg_packet_length(b, pos);
            header = len.bytes;
        } else {
            if (!b.has(pos, 1) || b.u8(pos) < 0x80)
                break;
            const uint8_t first = b.u8(pos);
            const bool newFormat = first & 0x40;
            tags[count] = newFormat ? first & 0x3F : (first >> 2) & 0x0F;
            if (newFormat) {
                len = gpg_packet_length(b, pos + 1);
                header = len.bytes ? 1 + len.bytes : 0;
            } else {
                switch (first & 3) {
                case 0: len = {b.u8(pos + 1), 1, false}; header = b.has(pos + 1, 1) ? 2 : 0; break;
                case 1: len = {b.be16(pos + 1), 2, false}; header = b.has(pos + 1, 2) ? 3 : 0; break;
                case 2: len = {b.be32(pos + 1), 4, false}; header = b.has(pos + 1, 4) ? 5 : 0; break;
                default: len = {0, 0, false}; header = 1; last = true; break;
                }
            }
        }
        if (header == 0) // the length does not lie in the bytes
            break;
        pos += header;
        if (!continues && !bodyPlausible(b, pos, len.length, tags[count], count, tags, in.buffer_size))
            return 0;
        partial = len.partial;
        if (!partial)
            ++count;
        pos += len.length;
        if (last)
            break;
    }
    if (count < 2)
        return 0;
    if (b.equals(0, "\xA8\x03PGP", 5)) {
        rec.extension = "pgp";
    } else {
        const uint8_t t0 = tags[0], t1 = tags[1], t2 = tags[2], t3 = tags[3];
        const bool ok = ((t0 == 1 || t0 == 3) && (t1 == 9 || t1 == 18)) ||
                        (t0 == 5 && ((t1 == 61 && t2 == 61 && t3 == 61) || (t1 == 13 && t2 == 2 && t3 == 12))) ||
                        (t0 == 6 && t1 == 13 && t2 == 2 && (t3 == 12 || t3 == 14));
        if (!ok)
            return 0;
    }
    rec.file_check = carve_file_check_stored; // the same packet walk over the output
    return 1;
}

constexpr carve_signature gpg_signatures[] = {
    {.value = "\x95"sv, .check = header_check_gpg},
    {.value = "\x8C"sv, .check = header_check_gpg},
    {.value = "\x85"sv, .check = header_check_gpg},
    {.value = "\xA8\x03PGP"sv, .check = header_check_gpg},
    {.value = "\x99"sv, .check = header_check_gpg},
};

} // namespace

const format_hint file_hint_gpg = {
    .extension = "gpg", .description = "OpenPGP/GPG (Partial support)", .signatures = gpg_signatures};
