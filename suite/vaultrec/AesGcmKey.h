// An AES-256-GCM key in CNG: seals a buffer with its tag, and opens one only when the tag proves
// that neither the data nor the additional (header) bytes changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/vaultrec/UniqueHandles.h"

namespace vaultrec {

constexpr size_t kAesKeySize = 32;
constexpr size_t kGcmNonceSize = 12;
constexpr size_t kGcmTagSize = 16;

class AesGcmKey {
public:
    int Create(const uint8_t (&keyBytes)[kAesKeySize]);

    int Seal(const uint8_t* nonce, const uint8_t* aad, size_t aadSize, const uint8_t* plaintext,
             size_t size, uint8_t* ciphertext, uint8_t* tag) const;
    // kErrBadFile when the tag does not match; the output is then cleared.
    int Open(const uint8_t* nonce, const uint8_t* aad, size_t aadSize, const uint8_t* ciphertext,
             size_t size, const uint8_t* tag, uint8_t* plaintext) const;

private:
    UniqueAlgorithm m_algorithm;
    UniqueKey m_key;
};

// Cryptographically random bytes (salts, nonces).
int RandomBytes(uint8_t* buffer, size_t size);

}  // namespace vaultrec
