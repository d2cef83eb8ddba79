// Reads a report body back as the report server does: Base64, then AES-128 under the key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EncodingHelpers.h"
#include "SyncSource/UserActionAnalysis/AesCipher.h"

inline std::string decryptedReport(const std::string& body, const std::string& key)
{
    const std::string cipher = base64_decode(body.data(), static_cast<int32_t>(body.size()));
    std::vector<uint8_t> plain;
    if (aes::aes_decrypt_buffer(reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size(), plain,
                                reinterpret_cast<const uint8_t*>(key.data())) != 0)
        return "(not decryptable)";
    return std::string(plain.begin(), plain.end());
}
