/*
 * Joins two texts into one unambiguous secret and stretches it with a salt into a key through
 * chained HMAC-SHA-256 rounds. The caller builds the secret first, passes it to DeriveKey and
 * wipes it afterwards. DeriveKey loads it once as the HMAC key, and the rounds then all run
 * through that one object.
 */
#include "suite/vaultrec/KeyDerivation.h"

#include <windows.h>

#include <bcrypt.h>

#include "suite/vaultrec/EngineResults.h"
#include "suite/vaultrec/UniqueHandles.h"

namespace vaultrec {
namespace {

// A null text is written like an empty one, as four zero bytes. The length goes low byte first, so
// "ab" becomes 02 00 00 00 61 62; another layout would change the keys of existing databases.
void AppendWithLength(std::string& out, const char* text) {
    const size_t length = text ? strlen(text) : 0;
    const uint32_t prefix = static_cast<uint32_t>(length);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(prefix >> shift));
    if (length) out.append(text, length);
}

// One keyed HMAC object that resets itself after each finish (CNG's reusable hash); where the
// platform lacks that flag, a fresh copy of the keyed template serves each round.
class HmacSha256 {
public:
    int Init(const std::string& secret) {
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(m_algorithm.put(), BCRYPT_SHA256_ALGORITHM,
                                                        nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
            return kErrCrypto;
        }
        auto* key = reinterpret_cast<PUCHAR>(const_cast<char*>(secret.data()));
        const ULONG keySize = static_cast<ULONG>(secret.size());
        if (BCRYPT_SUCCESS(BCryptCreateHash(m_algorithm.get(), m_hash.put(), nullptr, 0, key,
                                            keySize, BCRYPT_HASH_REUSABLE_FLAG))) {
            m_reusable = true;
            return kOk;
        }
        if (!BCRYPT_SUCCESS(
                BCryptCreateHash(m_algorithm.get(), m_hash.put(), nullptr, 0, key, keySize, 0))) {
            return kErrCrypto;
        }
        m_reusable = false;
        return kOk;
    }

    // The input is consumed before the finish writes the result, so data and mac may be the same
    // memory, as they are in DeriveKey's loop.
    int Mac(const uint8_t* data, size_t size, uint8_t (&mac)[kDerivedKeySize]) {
        UniqueHash copy;
        BCRYPT_HASH_HANDLE hash = m_hash.get();
        // Finishing uses up a hash object without the reusable flag, so the keyed template itself
        // is never finished.
        if (!m_reusable) {
            if (!BCRYPT_SUCCESS(BCryptDuplicateHash(m_hash.get(), copy.put(), nullptr, 0, 0))) {
                return kErrCrypto;
            }
            hash = copy.get();
        }
        if (!BCRYPT_SUCCESS(
                BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0)) ||
            !BCRYPT_SUCCESS(BCryptFinishHash(hash, mac, sizeof(mac), 0))) {
            return kErrCrypto;
        }
        return kOk;
    }

private:
    UniqueAlgorithm m_algorithm;
    UniqueHash m_hash;
    bool m_reusable = false;
};

}  // namespace

std::string KeyMaterial(const char* passphrase, const char* openCode) {
    std::string material = "vaultrec key v1";
    material.push_back('\0');
    AppendWithLength(material, passphrase);
    AppendWithLength(material, openCode);
    return material;
}

int DeriveKey(const std::string& secret, const uint8_t* salt, size_t saltSize, uint32_t iterations,
              uint8_t (&key)[kDerivedKeySize]) {
    if (iterations == 0) return kErrInvalidArgument;
    HmacSha256 hmac;
    int result = hmac.Init(secret);
    if (result != kOk) return result;

    // U1 = HMAC(secret, salt || INT(1)); Un = HMAC(secret, Un-1); key = U1 ^ U2 ^ ... ^ Uc.
    std::string first(reinterpret_cast<const char*>(salt), saltSize);
    // The length is given because the literal begins with NUL bytes; as a plain C string it would
    // append nothing.
    first.append("\0\0\0\1", 4);
    uint8_t block[kDerivedKeySize];
    result = hmac.Mac(reinterpret_cast<const uint8_t*>(first.data()), first.size(), block);
    if (result != kOk) return result;
    memcpy(key, block, sizeof(key));
    // U1 is already in key, so 20,000 iterations mean 19,999 passes here, and a single iteration
    // leaves key equal to U1.
    for (uint32_t round = 1; round < iterations; ++round) {
        result = hmac.Mac(block, sizeof(block), block);
        if (result != kOk) break;
        for (size_t i = 0; i < kDerivedKeySize; ++i) key[i] ^= block[i];
    }
    SecureZeroMemory(block, sizeof(block));
    // A failed round leaves a half-mixed key, which must not reach the caller.
    if (result != kOk) SecureZeroMemory(key, sizeof(key));
    return result;
}

void WipeSecret(std::string& secret) {
    // Must come before clear, which sets the size to 0 and would leave nothing to overwrite.
    if (!secret.empty()) SecureZeroMemory(&secret[0], secret.size());
    secret.clear();
}

}  // namespace vaultrec
