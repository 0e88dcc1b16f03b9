// The keys this engine object has derived, so that opening the same database again costs no
// second derivation. A key is found again only for the same secret, salt and cost.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "suite/vaultrec/AesGcmKey.h"
#include "suite/vaultrec/DatabaseImage.h"

namespace vaultrec {

class DatabaseKeyCache {
public:
    DatabaseKeyCache() = default;
    ~DatabaseKeyCache();
    DatabaseKeyCache(const DatabaseKeyCache&) = delete;
    DatabaseKeyCache& operator=(const DatabaseKeyCache&) = delete;

    // The key of (secret, salt, iterations): from the cache, or derived and then kept.
    int Get(const std::string& secret, const uint8_t (&salt)[kSaltSize], uint32_t iterations,
            std::shared_ptr<const AesGcmKey>& key);

private:
    struct Entry {
        std::string secret;
        uint8_t salt[kSaltSize];
        uint32_t iterations;
        std::shared_ptr<const AesGcmKey> key;
    };
    static constexpr size_t kCapacity = 4;  // a database, its temporary copies, a few wrong tries
    std::deque<Entry> m_entries;            // most recently used first
};

}  // namespace vaultrec
