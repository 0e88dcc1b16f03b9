// The database file as bytes: a clear header, the sealed record set, the GCM tag. The header is
// authenticated as GCM additional data, so no byte of the file can change unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "suite/vaultrec/AesGcmKey.h"
#include "suite/vaultrec/SecretBytes.h"

namespace vaultrec {

constexpr uint32_t kHashSha256 = 1;    // the only key-derivation hash known: DBE_HASH_ALG
constexpr uint32_t kCipherAesGcm = 3;  // the only cipher known: DBE_ENCRYPT_ALG
constexpr size_t kSaltSize = 16;
constexpr size_t kHeaderSize = 52;
constexpr uint32_t kDefaultIterations = 20000;
constexpr uint32_t kMaxIterations = 1000000;         // refuses a header that would stall an open
constexpr size_t kMaxImageSize = 64u * 1024 * 1024;  // far above any profile database

bool IsKnownAlgorithmPair(uint32_t hashAlg, uint32_t cipherAlg);

struct ImageHeader {
    uint32_t hashAlg = kHashSha256;
    uint32_t cipherAlg = kCipherAesGcm;
    uint32_t iterations = kDefaultIterations;
    uint8_t salt[kSaltSize] = {};
    uint8_t nonce[kGcmNonceSize] = {};
    uint32_t payloadSize = 0;
};

// Checks the frame of a file image (magic, version, known algorithms, cost, sizes) and reads its
// header; nothing is trusted until OpenImage has checked the tag.
int ParseImageHeader(const std::vector<uint8_t>& image, ImageHeader& header);

// Decrypts and authenticates the record set of a parsed image.
int OpenImage(const std::vector<uint8_t>& image, const ImageHeader& header, const AesGcmKey& key,
              SecretBytes& plaintext);

// A new image of plaintext under the header's algorithms, cost and salt, with a fresh nonce.
int SealImage(const ImageHeader& header, const AesGcmKey& key, const SecretBytes& plaintext,
              std::vector<uint8_t>& image);

}  // namespace vaultrec
