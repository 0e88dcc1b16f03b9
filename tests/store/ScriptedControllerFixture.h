// Fixtures of the tests that run the controllers over the scripted engine.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "api/ProfileMgrUtil.h"
#include "api/TraceLogger.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TraceLog.h"

namespace storetest {

// A controller over the scripted engine with a registered logger, named as the module names it.
class ScriptedEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptedEngine::Load()) << "the scripted Vaultrec.dll was not loaded";
        ASSERT_TRUE(m_logger.Register(TRACE_SOURCE_NAME));
        char name[MAX_PATH] = {};
        CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
        m_controller = std::make_unique<CITProfileDbController>(&m_logger, name);
    }

    // What the test looks at starts here: no journal, no traces, no scripts before it.
    void Watch() {
        ScriptedEngine::Reset();
        m_log.Mark();
    }

    CEvQOSTraceLogger m_logger;
    std::unique_ptr<CITProfileDbController> m_controller;
    testsupport::TraceLog m_log;
};

// Set up on the all-users database and open, as the entry points hold it.
class ScriptedControllerTest : public ScriptedEngineTest {
protected:
    void SetUp() override {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure()) return;
        unsigned long exists = 1;
        ASSERT_EQ(m_controller->InitDefault(&exists), 0u);
        ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    }
    void TearDown() override {
        if (m_controller) m_controller->Close();
    }

    void Store(unsigned id, unsigned codec = G711_64kbps) {
        const WLAN_VOIP_QOS_PROFILE profile = Profile(id, codec);
        ASSERT_EQ(m_controller->AddProfile(Key(id).c_str(), &profile), 0u);
    }
};

}  // namespace storetest
