/*
 * Converts between a file image and the plain record set. Reading takes two steps,
 * ParseImageHeader and then OpenImage, because the key depends on the salt and iterations that the
 * header holds. Writing takes SealImage alone, which keeps the algorithms, iterations and salt it
 * is given, so the key derived from them still fits the new image. The layout is a 52-byte header
 * with little-endian numbers, the payload and a 16-byte tag.
 */
#include "suite/vaultrec/DatabaseImage.h"

#include <cstring>

#include "suite/vaultrec/EngineResults.h"

namespace vaultrec {
namespace {

constexpr uint8_t kMagic[4] = {'V', 'R', 'D', 'B'};
constexpr uint32_t kFormatVersion = 1;

// Header field offsets.
constexpr size_t kAtMagic = 0;
constexpr size_t kAtVersion = 4;
constexpr size_t kAtHashAlg = 8;
constexpr size_t kAtCipherAlg = 12;
constexpr size_t kAtIterations = 16;
constexpr size_t kAtSalt = 20;
constexpr size_t kAtNonce = kAtSalt + kSaltSize;             // 36
constexpr size_t kAtPayloadSize = kAtNonce + kGcmNonceSize;  // 48
static_assert(kAtPayloadSize + 4 == kHeaderSize, "header layout");

// Built byte by byte, so neither alignment nor the machine's byte order matters: 20 4E 00 00 reads
// as 0x4E20, which is 20000.
uint32_t ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void WriteU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool IsKnownAlgorithmPair(uint32_t hashAlg, uint32_t cipherAlg) {
    return hashAlg == kHashSha256 && cipherAlg == kCipherAesGcm;
}

int ParseImageHeader(const std::vector<uint8_t>& image, ImageHeader& header) {
    // The smallest image has 52 + 16 = 68 bytes and an empty payload. This check also keeps the
    // size subtraction further down from wrapping.
    if (image.size() < kHeaderSize + kGcmTagSize || image.size() > kMaxImageSize)
        return kErrBadFile;
    const uint8_t* bytes = image.data();
    if (memcmp(bytes + kAtMagic, kMagic, sizeof(kMagic)) != 0) return kErrBadFile;
    if (ReadU32(bytes + kAtVersion) != kFormatVersion) return kErrBadFile;
    header.hashAlg = ReadU32(bytes + kAtHashAlg);
    header.cipherAlg = ReadU32(bytes + kAtCipherAlg);
    if (!IsKnownAlgorithmPair(header.hashAlg, header.cipherAlg)) return kErrUnsupportedAlgorithm;
    header.iterations = ReadU32(bytes + kAtIterations);
    // The tag cannot be checked before the key is derived, and the derivation already spends this
    // many iterations, so the limit has to be applied here.
    if (header.iterations == 0 || header.iterations > kMaxIterations) return kErrBadFile;
    memcpy(header.salt, bytes + kAtSalt, kSaltSize);
    memcpy(header.nonce, bytes + kAtNonce, kGcmNonceSize);
    header.payloadSize = ReadU32(bytes + kAtPayloadSize);
    // The payload must fill the file exactly: a file of 168 bytes has to state 100, so missing and
    // trailing bytes are both refused.
    if (header.payloadSize != image.size() - kHeaderSize - kGcmTagSize) return kErrBadFile;
    return kOk;
}

int OpenImage(const std::vector<uint8_t>& image, const ImageHeader& header, const AesGcmKey& key,
              SecretBytes& plaintext) {
    // Header and image arrive separately; a header parsed from another image could otherwise send
    // the reads below past the end.
    if (image.size() != kHeaderSize + header.payloadSize + kGcmTagSize) return kErrBadFile;
    plaintext.resize(header.payloadSize);
    const uint8_t* bytes = image.data();
    // The additional data is the header as it stands in the file, not the parsed fields, so it
    // covers the magic and version too.
    return key.Open(header.nonce, bytes, kHeaderSize, bytes + kHeaderSize, header.payloadSize,
                    bytes + kHeaderSize + header.payloadSize, plaintext.data());
}

int SealImage(const ImageHeader& header, const AesGcmKey& key, const SecretBytes& plaintext,
              std::vector<uint8_t>& image) {
    // Subtracting from the limit avoids an overflow in the sum, and it keeps SealImage from
    // producing an image that ParseImageHeader would refuse for its size.
    if (plaintext.size() > kMaxImageSize - kHeaderSize - kGcmTagSize) return kErrTooLarge;
    image.assign(kHeaderSize + plaintext.size() + kGcmTagSize, 0);
    uint8_t* bytes = image.data();
    memcpy(bytes + kAtMagic, kMagic, sizeof(kMagic));
    WriteU32(bytes + kAtVersion, kFormatVersion);
    WriteU32(bytes + kAtHashAlg, header.hashAlg);
    WriteU32(bytes + kAtCipherAlg, header.cipherAlg);
    WriteU32(bytes + kAtIterations, header.iterations);
    memcpy(bytes + kAtSalt, header.salt, kSaltSize);
    // A fresh random nonce for every image: GCM must never see one nonce twice under a key.
    int result = RandomBytes(bytes + kAtNonce, kGcmNonceSize);
    // From here on a failure leaves a half-built image behind, so it may be used only after kOk.
    if (result != kOk) return result;
    // The size must be in place before sealing, because the tag covers the whole header. The nonce
    // and payload size in the header argument are not used.
    WriteU32(bytes + kAtPayloadSize, static_cast<uint32_t>(plaintext.size()));
    return key.Seal(bytes + kAtNonce, bytes, kHeaderSize, plaintext.data(), plaintext.size(),
                    bytes + kHeaderSize, bytes + kHeaderSize + plaintext.size());
}

}  // namespace vaultrec
