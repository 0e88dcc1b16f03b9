// Turns a database's passphrase and open code, with the file's salt, into its 256-bit key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vaultrec {

constexpr size_t kDerivedKeySize = 32;

// The secret the key is derived from: both texts, each behind its length, so that no two
// different pairs give the same secret.
std::string KeyMaterial(const char* passphrase, const char* openCode);

// PBKDF2 (RFC 8018) with HMAC-SHA-256 as its pseudo-random function, built on CNG's HMAC; one
// output block is exactly the key size.
int DeriveKey(const std::string& secret, const uint8_t* salt, size_t saltSize, uint32_t iterations,
              uint8_t (&key)[kDerivedKeySize]);

// Overwrites a secret in a way the optimiser keeps.
void WipeSecret(std::string& secret);

}  // namespace vaultrec
