// The library's answers. 0 is success; Exists answers 1 for present; GetDatabaseBytes answers
// DBE_LAST_CHUNK (37) with its last chunk, so no failure below takes that value.
#pragma once

namespace vaultrec {

constexpr int kOk = 0;
constexpr int kErrInvalidArgument = 101;  // null or empty text, size out of range
constexpr int kErrNotOpen = 102;          // a record call, or Close, without an open database
constexpr int kErrAlreadyOpen = 103;      // Open on an object that holds a database open
constexpr int kErrLockTimeout = 104;      // another holder kept the database open past the timeout
constexpr int kErrIo = 105;               // a file could not be read, written or replaced
constexpr int kErrBadFile = 106;  // not a database of ours, truncated, altered, or the wrong key
constexpr int kErrUnsupportedAlgorithm = 107;
constexpr int kErrNoEncryption = 108;    // Open before EnableEncryption
constexpr int kErrCrypto = 109;          // CNG refused an operation
constexpr int kErrExists = 110;          // Save of a key that is present
constexpr int kErrNotFound = 111;        // Get, Update, Delete, LockRecord of a key that is absent
constexpr int kErrBufferTooSmall = 112;  // the record's data does not fit the caller's buffer
constexpr int kErrNoMoreRecords = 113;   // the enumeration has passed the last record
constexpr int kErrNotLocked = 114;       // UnlockRecord of a key this object does not hold locked
constexpr int kErrTooLarge = 115;  // a record or the whole database beyond the library's limits
constexpr int kErrNoMemory = 116;

}  // namespace vaultrec
