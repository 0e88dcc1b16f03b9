// Malformed containers from a fixed seed: every import gives a result, and every import that
// fails leaves the database files byte for byte as they were; one that succeeds gives exactly the
// container's profiles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "store/ExportContainer.h"
#include "tests/store/ImportExportFixture.h"

using storetest::Bytes;
using storetest::DatabaseFiles;
using storetest::kAllUsersDatabase;
using storetest::Profiles;

namespace {

const std::string kContainer = storetest::kExchangeFolder + "malformed.qos";
const std::string kSourceDatabase = storetest::kExchangeFolder + "source.enc";

class MalformedContainer : public storetest::ImportExportTest {
protected:
    void SetUp() override {
        ImportExportTest::SetUp();
        if (HasFatalFailure()) return;
        Store(storetest::MakeProfiles(1, 4, 21));
        m_imported = storetest::MakeProfiles(30, 2, 22);
        ASSERT_TRUE(storetest::MakeContainer(kSourceDatabase, m_imported, kContainer));
        m_container = storetest::ReadBytes(kContainer);
        ASSERT_GT(m_container.size(), size_t(EXPORT_CONTAINER_PREFIX_SIZE));
        m_files = DatabaseFiles::Of(kAllUsersDatabase);
        m_profiles = Current();
    }

    // Imports bytes; true when the case held: a failure that changed no file, or a success that
    // left exactly the container's profiles.
    bool ImportHolds(const Bytes& bytes, const std::string& what) {
        if (!storetest::WriteBytes(kContainer, bytes)) {
            ADD_FAILURE() << what << ": the container could not be written";
            return false;
        }
        const ResultCode result = Import(kContainer);
        if (result == 0) {
            ++m_succeeded;
            if (!storetest::SameProfiles(Current(), m_imported)) {
                ADD_FAILURE() << what << ": succeeded with other profiles than the container's";
                return false;
            }
            // What follows is measured against the database as this import left it.
            m_files = DatabaseFiles::Of(kAllUsersDatabase);
            m_profiles = m_imported;
            return !m_files.hasSetAside;
        }
        ++m_failed;
        if (!(DatabaseFiles::Of(kAllUsersDatabase) == m_files)) {
            ADD_FAILURE() << what << ": failed with 0x" << std::hex << result
                          << " and changed the database files";
            return false;
        }
        if (!storetest::SameProfiles(Current(), m_profiles)) {
            ADD_FAILURE() << what << ": failed and the profiles changed";
            return false;
        }
        return true;
    }

    void Report(const char* kind) {
        std::printf("%s: %u failed as they should, %u imported\n", kind, m_failed, m_succeeded);
    }

    Profiles m_imported;
    Bytes m_container;
    DatabaseFiles m_files;
    Profiles m_profiles;
    unsigned m_failed = 0;
    unsigned m_succeeded = 0;
};

TEST_F(MalformedContainer, EveryTruncationFailsAndChangesNothing) {
    for (size_t length = 0; length < m_container.size(); ++length) {
        const Bytes cut(m_container.begin(), m_container.begin() + length);
        ASSERT_TRUE(ImportHolds(cut, "cut at " + std::to_string(length)));
    }
    EXPECT_EQ(m_succeeded, 0u);
    Report("truncations");
}

TEST_F(MalformedContainer, FlippedBitsFailOrImportTheContainer) {
    std::mt19937 random(20240611);
    // The zeros behind the key's terminator are left to the header rounds: a flip there changes
    // nothing that is read.
    const char* key = reinterpret_cast<const char*>(m_container.data()) + 16;
    const size_t padding = 16 + std::strlen(key) + 1;
    const size_t paddingBits = (276 - padding) * 8;
    const size_t bits = m_container.size() * 8 - paddingBits;
    for (int round = 0; round < 1500; ++round) {
        Bytes bytes = m_container;
        const int flips = round % 4 == 3 ? 1 + int(random() % 8) : 1;
        std::string what = "flipped";
        for (int n = 0; n < flips; ++n) {
            size_t bit = random() % bits;
            if (bit >= padding * 8) bit += paddingBits;
            bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            what += " " + std::to_string(bit);
        }
        ASSERT_TRUE(ImportHolds(bytes, what));
    }
    Report("flipped bits");
}

TEST_F(MalformedContainer, RandomHeaderValuesFailOrImportTheContainer) {
    std::mt19937 random(777);
    auto put = [](Bytes& bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
    };
    const uint32_t versions[] = {EXPORT_FORMAT_VERSION, EXPORT_FORMAT_VERSION_OLD, 0, 121, 99};
    for (int round = 0; round < 1200; ++round) {
        Bytes bytes = m_container;
        std::string what = "header round " + std::to_string(round);
        switch (round % 6) {
            case 0:  // any version
                put(bytes, 0, round % 12 == 0 ? uint32_t(random()) : versions[random() % 5]);
                break;
            case 1:  // any header size, mostly near the real one
                put(bytes, 4, round % 12 == 1 ? uint32_t(random()) : uint32_t(random() % 300));
                break;
            case 2:  // any algorithm values
                put(bytes, 8, random() % 5);
                put(bytes, 12, random() % 5);
                break;
            case 3:  // key bytes, with or without a terminator
                for (int n = 0; n < 1 + int(random() % 8); ++n) {
                    bytes[16 + random() % EXPORT_KEY_SIZE] = static_cast<uint8_t>(random());
                }
                break;
            case 4:  // the informative size
                put(bytes, 276, uint32_t(random()));
                break;
            case 5:  // several at once, and bytes appended or dropped behind the header
                put(bytes, 0, versions[random() % 3]);
                put(bytes, 4, uint32_t(random() % 300));
                put(bytes, 8 + 4 * (random() % 2), random() % 4);
                if (random() % 2) {
                    bytes.resize(EXPORT_CONTAINER_PREFIX_SIZE + random() % 200);
                } else {
                    for (int n = 0; n < int(random() % 50); ++n) bytes.push_back(uint8_t(random()));
                }
                break;
        }
        ASSERT_TRUE(ImportHolds(bytes, what));
    }
    Report("random header values");
}

}  // namespace
