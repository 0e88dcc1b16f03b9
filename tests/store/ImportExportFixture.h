// A controller set up on the all-users database and open, as an entry point holds it, for the
// tests of export and import.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "api/TraceLogger.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TraceLog.h"

namespace storetest {

// Where the tests put their containers.
inline const std::string kExchangeFolder = "C:\\exchange\\";

// A controller set up on the all-users database and open, as an entry point holds it.
class ImportExportTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_logger.Register(TRACE_SOURCE_NAME));
        CreateDirectoryA(kExchangeFolder.c_str(), nullptr);
        m_controller.reset(NewNamedController(&m_logger));
        unsigned long exists = 1;
        ASSERT_EQ(m_controller->InitDefault(&exists), 0u);
        ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    }
    void TearDown() override { m_controller->Close(); }

    void Store(const Profiles& profiles) {
        for (const auto& profile : profiles) {
            ASSERT_EQ(m_controller->AddProfile(Key(profile.ProfileID).c_str(), &profile), 0u);
        }
    }
    Profiles Current() { return ListAll(*m_controller); }

    // The import as an entry point runs it, under its own lock; the lock is then taken again, so
    // that what follows reads the database from its file.
    ResultCode Import(const std::string& path, int itAdmin = 0) {
        m_log.Mark();
        const ResultCode result = m_controller->ImportDatabase(path.c_str(), itAdmin);
        // The end of each listing is traced by the enumeration itself; what is kept here is the
        // rest.
        m_traces.clear();
        for (const Trace& trace : Traces(m_log)) {
            if (trace.first != PROFILE_E_NO_MORE_RECORDS) m_traces.push_back(trace);
        }
        EXPECT_EQ(m_controller->Close(), 0);
        EXPECT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
        return result;
    }

    CEvQOSTraceLogger m_logger;
    std::unique_ptr<CITProfileDbController> m_controller;
    testsupport::TraceLog m_log;
    std::vector<Trace> m_traces;  // of the last Import, but for the listings' ends
};

}  // namespace storetest
