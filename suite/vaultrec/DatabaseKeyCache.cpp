/*
 * Looks a key up by secret, salt and iterations and derives it only on a miss. Hits and new keys
 * go to the front of the list, so the entry dropped from a full one is the least recently used.
 * Keys are shared pointers, so a dropped key lives on for whoever still holds it.
 */
#include "suite/vaultrec/DatabaseKeyCache.h"

#include <windows.h>

#include <cstring>

#include "suite/vaultrec/EngineResults.h"
#include "suite/vaultrec/KeyDerivation.h"

namespace vaultrec {

DatabaseKeyCache::~DatabaseKeyCache() {
    // Freeing a string does not clear its characters, so each secret is wiped first.
    for (Entry& entry : m_entries) WipeSecret(entry.secret);
}

int DatabaseKeyCache::Get(const std::string& secret, const uint8_t (&salt)[kSaltSize],
                          uint32_t iterations, std::shared_ptr<const AesGcmKey>& key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->iterations == iterations && it->secret == secret &&
            memcmp(it->salt, salt, kSaltSize) == 0) {
            key = it->key;
            if (it != m_entries.begin()) {
                // Moved out before the erase, which destroys the element and invalidates the
                // iterator.
                Entry found = std::move(*it);
                m_entries.erase(it);
                m_entries.push_front(std::move(found));
            }
            return kOk;
        }
    }

    uint8_t keyBytes[kDerivedKeySize];
    int result = DeriveKey(secret, salt, kSaltSize, iterations, keyBytes);
    auto made = std::make_shared<AesGcmKey>();
    if (result == kOk) result = made->Create(keyBytes);
    // Wiped before the result is checked, so the raw key goes on failure too.
    SecureZeroMemory(keyBytes, sizeof(keyBytes));
    if (result != kOk) return result;

    Entry entry;
    entry.secret = secret;
    memcpy(entry.salt, salt, kSaltSize);
    entry.iterations = iterations;
    entry.key = made;
    if (m_entries.size() == kCapacity) {
        WipeSecret(m_entries.back().secret);
        m_entries.pop_back();
    }
    m_entries.push_front(std::move(entry));
    key = std::move(made);
    return kOk;
}

}  // namespace vaultrec
