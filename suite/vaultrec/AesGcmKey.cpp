/*
 * Wraps AES in GCM mode from CNG: Create turns raw key bytes into a key object, and Seal and Open
 * then work with it. Until a Create has succeeded, both return kErrCrypto. The nonce, additional
 * data and tag of a call travel in a structure that AuthInfo fills, and sizes do not change
 * between plaintext and ciphertext.
 */
#include "suite/vaultrec/AesGcmKey.h"

#include <windows.h>

#include <bcrypt.h>

#include "suite/vaultrec/EngineResults.h"

namespace vaultrec {
namespace {

// The structure only points at the caller's buffers, so they must live until the cipher call
// returns. The casts drop const because CNG uses one structure for both directions: encryption
// writes the tag through pbTag, decryption only reads it.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO AuthInfo(const uint8_t* nonce, const uint8_t* aad,
                                               size_t aadSize, const uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce);
    info.cbNonce = kGcmNonceSize;
    info.pbAuthData = const_cast<PUCHAR>(aad);
    info.cbAuthData = static_cast<ULONG>(aadSize);
    info.pbTag = const_cast<PUCHAR>(tag);
    info.cbTag = kGcmTagSize;
    return info;
}

}  // namespace

int AesGcmKey::Create(const uint8_t (&keyBytes)[kAesKeySize]) {
    // Dropping the old key first means that a failure below leaves an object that refuses to work,
    // not one that still uses the previous key.
    m_key.reset();
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(m_algorithm.put(), BCRYPT_AES_ALGORITHM, nullptr, 0))) {
        return kErrCrypto;
    }
    auto* mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM));
    // The mode must be set before the key is generated, since a key takes its chaining mode from
    // the algorithm handle at that moment. The size is in bytes and includes the terminating NUL.
    if (!BCRYPT_SUCCESS(BCryptSetProperty(m_algorithm.get(), BCRYPT_CHAINING_MODE, mode,
                                          sizeof(BCRYPT_CHAIN_MODE_GCM), 0)) ||
        !BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(m_algorithm.get(), m_key.put(), nullptr, 0,
                                                   const_cast<PUCHAR>(keyBytes), kAesKeySize, 0))) {
        m_key.reset();
        m_algorithm.reset();
        return kErrCrypto;
    }
    return kOk;
}

int AesGcmKey::Seal(const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
                    const uint8_t* plaintext, size_t size, uint8_t* ciphertext,
                    uint8_t* tag) const {
    if (!m_key) return kErrCrypto;
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = AuthInfo(nonce, aad, aadSize, tag);
    ULONG written = 0;
    uint8_t empty = 0;  // CNG wants a buffer even for an empty input
    // No separate IV or padding is passed: the nonce is in info, and GCM needs no padding, so
    // written must equal size.
    NTSTATUS status = BCryptEncrypt(
        m_key.get(), size ? const_cast<PUCHAR>(plaintext) : &empty, static_cast<ULONG>(size), &info,
        nullptr, 0, size ? ciphertext : &empty, static_cast<ULONG>(size), &written, 0);
    if (!BCRYPT_SUCCESS(status) || written != size) return kErrCrypto;
    return kOk;
}

int AesGcmKey::Open(const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
                    const uint8_t* ciphertext, size_t size, const uint8_t* tag,
                    uint8_t* plaintext) const {
    if (!m_key) return kErrCrypto;
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = AuthInfo(nonce, aad, aadSize, tag);
    ULONG written = 0;
    uint8_t empty = 0;
    NTSTATUS status = BCryptDecrypt(
        m_key.get(), size ? const_cast<PUCHAR>(ciphertext) : &empty, static_cast<ULONG>(size),
        &info, nullptr, 0, size ? plaintext : &empty, static_cast<ULONG>(size), &written, 0);
    // Decryption may already have put bytes into the output when the tag turns out wrong; they are
    // wiped so that no caller can use unauthenticated data.
    if (!BCRYPT_SUCCESS(status) || written != size) {
        if (size) SecureZeroMemory(plaintext, size);
        return kErrBadFile;
    }
    return kOk;
}

int RandomBytes(uint8_t* buffer, size_t size) {
    // The system-preferred generator goes with a null algorithm handle, so no provider has to be
    // opened.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(size),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return kErrCrypto;
    }
    return kOk;
}

}  // namespace vaultrec
