// The export container: one file that carries a whole profile database between installations.
//
//   offset  size  field
//        0     4  FormatVersion: 120 when written; 100 is read alike
//        4     4  HeaderSize: the size of the header that follows, 272 when written
//        8   272  QOS_EXPORT_HEADER: HashAlg (at 8), EncryptAlg (at 12), Key (at 16, 260 bytes),
//                 DatabaseFileSize (at 276)
//      280     -  the database file's bytes as the secure database library hands them out, to the
//                 end of the file
//
// Integers are unsigned 32-bit little-endian. Key is the database's passphrase, NUL-terminated,
// zeros after the terminator. DatabaseFileSize is informative: no reader uses it. Nothing follows
// the database bytes, and there is no checksum: the database's own authentication refuses altered
// bytes at its open.
#pragma once

#include <cstdint>

constexpr std::uint32_t EXPORT_FORMAT_VERSION = 120;
constexpr std::uint32_t EXPORT_FORMAT_VERSION_OLD = 100;
constexpr unsigned EXPORT_KEY_SIZE = 260;

#pragma pack(push, 1)
struct QOS_EXPORT_PREAMBLE {
    std::uint32_t FormatVersion;
    std::uint32_t HeaderSize;
};

struct QOS_EXPORT_HEADER {
    std::uint32_t HashAlg;
    std::uint32_t EncryptAlg;
    char Key[EXPORT_KEY_SIZE];
    std::uint32_t DatabaseFileSize;
};
#pragma pack(pop)

static_assert(sizeof(QOS_EXPORT_PREAMBLE) == 8, "the preamble is 8 bytes in the file");
static_assert(sizeof(QOS_EXPORT_HEADER) == 272, "the header is 272 bytes in the file");

constexpr std::uint32_t EXPORT_HEADER_SIZE = sizeof(QOS_EXPORT_HEADER);
constexpr unsigned EXPORT_CONTAINER_PREFIX_SIZE =
    sizeof(QOS_EXPORT_PREAMBLE) + sizeof(QOS_EXPORT_HEADER);  // where the database bytes begin

// The copy buffers: the export through 15,360 bytes, the import through 10,240, the older writer
// in pieces of 512.
constexpr unsigned EXPORT_COPY_BUFFER_SIZE = 15360;
constexpr unsigned IMPORT_COPY_BUFFER_SIZE = 10240;
constexpr unsigned EXPORT_TEMP_PIECE_SIZE = 512;
