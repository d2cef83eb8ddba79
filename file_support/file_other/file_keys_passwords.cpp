// Key stores, password and wallet files and encrypted containers: PKCS#12, KeePass, Java key
// stores, Synology keys, AxCrypt, eCryptfs, SafeBoot volumes, RoboForm, Revelation, Armory
// wallets and Symantec's encrypted XML.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// A DER sequence of a two-byte length holding version 3 and the content of type "data"
// (1.2.840.113549.1.7.1).
constexpr carve_signature pfx_signatures[] = {
    {.offset = 11,
     .value = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01"sv,
     .tests = {bytes(0, "\x30\x82"sv), bytes(4, "\x02\x01\x03\x30\x82"sv), be16(2) >= 18},
     .size = by_size(be16(2), 4)},
};
constexpr carve_signature kdbx_signatures[] = {
    {.value = "\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5"sv, .min_size = 124},
};
constexpr carve_signature kdb_signatures[] = {
    {.value = "\x03\xD9\xA2\x9A\x65\xFB\x4B\xB5"sv, .min_size = 124},
};
constexpr carve_signature jks_signatures[] = {
    {.value = "\xFE\xED\xFE\xED\x00\x00\x00\x02"sv, .tests = {be32(8) != 0}, .min_size = 26},
};
constexpr carve_signature key_signatures[] = {
    {.value = "323382b3c4f1c6d2"sv, .size = by_size_const(32)},
};

int header_check_axx(const header_check_input& in, file_recovery& rec)
{
    rec.min_size = uint64_t(in.buffer.le32(37)) + 37;
    return 1;
}

constexpr carve_signature axx_signatures[] = {
    {.value = "\xC0\xB9\x07\x2E\x4F\x93\xF1\x46\xA0\x15\x79\x2C\xA1\xD9\xE8\x21\x15\x00\x00\x00\x02"sv,
     .tests = {le32(37) >= 5},
     .check = header_check_axx},
};

// The plain size of the file, then the marker: two words whose exclusive or is 0x3C81B7F5.
int header_check_eCryptfs(const header_check_input& in, file_recovery& rec)
{
    uint32_t a, b;
    uint64_t size;
    if (!in.buffer.readBe32(8, a) || !in.buffer.readBe32(12, b) || (a ^ b) != 0x3C81B7F5 ||
        !in.buffer.readBe64(0, size) || size < 23)
        return 0;
    rec.min_size = size;
    rec.expected_size = size;
    return 1;
}

constexpr carve_signature eCryptfs_signatures[] = {
    {.value = "\x00\x00"sv, .extension = "ecr", .check = header_check_eCryptfs},
};

// The volume ends after the first zero byte that closes a 36-character identifier
// (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).
int vault_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const uint64_t h = buffer.size() / 2;
    if (buffer.size() >= 9) {
        for (uint64_t i = 0; h + i < buffer.size(); ++i) {
            const uint64_t at = h + i;
            if (buffer.u8(at) == 0 && at >= 28 && buffer.u8(at - 28) == '-' && buffer.u8(at - 23) == '-' &&
                buffer.u8(at - 18) == '-' && buffer.u8(at - 13) == '-') {
                rec.expected_size = rec.file_size + i + 1;
                return DATA_CHECK_STOP;
            }
        }
    }
    rec.expected_size = rec.file_size + h;
    return DATA_CHECK_CONTINUE;
}

constexpr carve_signature vault_signatures[] = {
    {.value = "SafeBootEncVol1\0\x01\x01"sv, .data_check = vault_data_check, .file_check = carve_file_check_by_size},
};
constexpr carve_signature rfp_signatures[] = {
    {.value = "URL3:ver3:"sv},
};
constexpr carve_signature rlv_signatures[] = {
    {.value = "rvl\0"sv, .tests = {one_of(u8(4), {1, 2}), u8(5) == 0, zeros(9, 11)}, .min_size = 28},
};
constexpr carve_signature wallet_signatures[] = {
    {.value = "\xBA" "WALLET\0"sv},
};
constexpr carve_signature xml_signatures[] = {
    {.value = utf16le<"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--GETRSFileHeaderSize=0x000008">(),
     .min_size = 512},
};

} // namespace

const format_hint file_hint_pfx = {.extension = "pfx", .description = "PKCS#12 keys", .signatures = pfx_signatures};
const format_hint file_hint_kdbx = {.extension = "kdbx", .description = "KeePassX", .signatures = kdbx_signatures};
const format_hint file_hint_kdb = {.extension = "kdb", .description = "KeePassX", .signatures = kdb_signatures};
const format_hint file_hint_jks = {.extension = "jks", .description = "Java Keystore", .signatures = jks_signatures};
const format_hint file_hint_key = {.extension = "key", .description = "Synology AES key", .signatures = key_signatures};
const format_hint file_hint_axx = {.extension = "axx", .description = "AxCrypt", .signatures = axx_signatures};
const format_hint file_hint_eCryptfs = {
    .extension = "eCryptfs", .description = "Encrypted file by eCryptfs", .signatures = eCryptfs_signatures};
const format_hint file_hint_vault = {
    .extension = "vault", .description = "McAfee Anti-Theft/FileVault", .signatures = vault_signatures};
const format_hint file_hint_rfp = {.extension = "rfp", .description = "RoboForm", .signatures = rfp_signatures};
const format_hint file_hint_rlv = {
    .extension = "rlv", .description = "Revelation password", .signatures = rlv_signatures};
const format_hint file_hint_wallet = {.extension = "wallet",
                                      .description = "Armory bitcoin wallet",
                                      .max_size = 10485760,
                                      .signatures = wallet_signatures};
const format_hint file_hint_xml = {
    .extension = "xml", .description = "Symantec encrypted xml files", .signatures = xml_signatures};
