/*
 * Checks that each web source takes its address from an environment variable when that is set, and
 * from its public address otherwise. The first test relies on the sandbox having set every
 * variable, so the second puts the closed loopback address back after each change.
 */
#include "online/web-sources.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(WebSources, everySourceStaysOnThisMachineInTheSandbox)
{
    for (const auto& setting : webSourceSettings())
        EXPECT_EQ(webSourceBaseUrl(setting.source), sandbox::kClosedLoopbackUrl) << setting.environmentVariable;
}

TEST(WebSources, aSettingReplacesThePublicAddress)
{
    for (const auto& setting : webSourceSettings())
    {
        EXPECT_TRUE(juce::String(setting.publicBaseUrl).startsWith("https://")) << setting.environmentVariable;
        ::setenv(setting.environmentVariable, " http://127.0.0.1:5/base// ", 1);
        // The surrounding spaces and both trailing slashes are trimmed, while the path /base is
        // kept.
        EXPECT_EQ(webSourceBaseUrl(setting.source), "http://127.0.0.1:5/base");
        ::unsetenv(setting.environmentVariable);
        EXPECT_EQ(webSourceBaseUrl(setting.source), setting.publicBaseUrl);
        ::setenv(setting.environmentVariable, sandbox::kClosedLoopbackUrl, 1);
    }
    EXPECT_EQ(chartMirrorDocumentUrl(0), juce::String(sandbox::kClosedLoopbackUrl) + "/billboard-hot-100/main/recent.json");
    EXPECT_EQ(chartMirrorDocumentUrl(1),
              juce::String(sandbox::kClosedLoopbackUrl) + "/billboard-json/main/billboard-hot-100/recent.json");
}
