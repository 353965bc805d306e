/*
 * Checks how one server override changes the addresses PlatformEndpoints hands out: they come from
 * the build settings until setServer succeeds, and then share its scheme, host and port with a
 * fixed path per address. The override is static state, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "qz/BuildSettings.h"
#include "runtime/foundation/PlatformEndpoints.h"

namespace {

class PlatformEndpointsTest : public ::testing::Test {
  protected:
    // Without this, a server set in one test would still be in force when the next one compares
    // with the build settings.
    void TearDown() override { PlatformEndpoints::reset(); }
};

TEST_F(PlatformEndpointsTest, BuildAddressesUntilOneServerReplacesSchemeHostAndPort) {
    EXPECT_EQ(PlatformEndpoints::accountApiRoot(), qz::settings::kPlatformApiRoot);
    EXPECT_EQ(PlatformEndpoints::integrationApiBase(), qz::settings::kIntegrationApiBase);
    for (const char* root : {qz::settings::kPlatformApiRoot, qz::settings::kPlatformEventLogRoot,
                             qz::settings::kPlatformLogReportRoot, qz::settings::kIntegrationApiBase}) {
        const std::string text = root;
        EXPECT_EQ(text.rfind("https://", 0), 0u) << text;
        // The .invalid top-level domain is reserved and never resolves, so the built-in addresses
        // cannot reach a real host.
        EXPECT_NE(text.find(".invalid/"), std::string::npos) << text;
    }

    std::string error;
    ASSERT_TRUE(PlatformEndpoints::setServer("http://127.0.0.1:8123/", error)) << error;
    EXPECT_EQ(PlatformEndpoints::accountApiRoot(), "http://127.0.0.1:8123/api/");
    EXPECT_EQ(PlatformEndpoints::eventLogRoot(), "http://127.0.0.1:8123/event/");
    EXPECT_EQ(PlatformEndpoints::logReportRoot(), "http://127.0.0.1:8123/stat/");
    EXPECT_EQ(PlatformEndpoints::integrationApiBase(), "http://127.0.0.1:8123/platform_api/");
    // A second call replaces the first server. The IPv6 brackets stay, and so does port 443
    // although it is the https default.
    ASSERT_TRUE(PlatformEndpoints::setServer("https://[::1]:443", error)) << error;
    EXPECT_EQ(PlatformEndpoints::accountApiRoot(), "https://[::1]:443/api/");
}

TEST_F(PlatformEndpointsTest, RefusesAnythingButSchemeHostAndPort) {
    // Port 0 and 70000 lie outside 1 to 65535. A lone trailing slash is accepted above, but a path
    // such as /x is not.
    for (const char* bad : {"127.0.0.1:80", "ftp://h:21", "http://h", "http://h:0", "http://h:70000", "http://h:80/x",
                            "http://h:80?q", "http://u@h:80", "http:// h:80", ""}) {
        std::string error;
        EXPECT_FALSE(PlatformEndpoints::setServer(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Ten refused calls leave the addresses as they were.
    EXPECT_EQ(PlatformEndpoints::accountApiRoot(), qz::settings::kPlatformApiRoot);
}

}  // namespace
