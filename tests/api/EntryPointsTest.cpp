// The exported functions as a program of the suite calls them, in an installed suite.
#include <gtest/gtest.h>

#include <cstring>

#include "store/DefaultProfiles.h"
#include "tests/support/CorvanelModule.h"

namespace {

using testsupport::CorvanelModule;

TEST(FirstUse, PublicCallCreatesTheDefaultProfiles) {
    CorvanelModule module;
    ASSERT_TRUE(module.Loaded());
    unsigned long result = 1;
    const auto profiles = CorvanelModule::Profiles(module.Public(), &result);
    ASSERT_EQ(result, 0u);
    ASSERT_EQ(profiles.size(), DEFAULT_PROFILE_COUNT);
    for (unsigned i = 0; i < DEFAULT_PROFILE_COUNT; ++i) {
        EXPECT_EQ(0, std::memcmp(&profiles[i], &g_DefaultProfiles[i], sizeof(profiles[i]))) << i;
    }
}

}  // namespace
