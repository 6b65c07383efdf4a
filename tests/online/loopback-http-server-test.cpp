#include "support/loopback-http-server.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
juce::String fetch(const std::string& url, int* status = nullptr)
{
    int received = 0;
    const auto stream = juce::URL(juce::String(url)).createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
            .withExtraHeaders("X-Probe: yes")
            .withStatusCode(&received)
            .withConnectionTimeoutMs(5000)
            .withNumRedirectsToFollow(0));
    if (status != nullptr)
        *status = received;
    return stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
}
} // namespace

TEST(LoopbackHttpServer, answersScriptedRoutesAndLogsEachRequest)
{
    loopback::HttpServer server;
    server.route("GET", "/page", { 200, { { "X-Kind", "page" } }, "hello", true });
    server.route("GET", "/page?x=1", { 201, {}, "exact", true });

    int status = 0;
    EXPECT_EQ(fetch(server.baseUrl() + "/page?y=2", &status), "hello");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(fetch(server.baseUrl() + "/page?x=1", &status), "exact");
    EXPECT_EQ(status, 201);
    EXPECT_EQ(fetch(server.baseUrl() + "/missing", &status), "");
    EXPECT_EQ(status, 404);

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/page");
    EXPECT_EQ(log[0].query, "y=2");
    EXPECT_EQ(log[0].header("x-probe"), "yes");
    EXPECT_EQ(server.requestsTo("/page").size(), 2u);
    EXPECT_TRUE(server.waitForRequests(3, std::chrono::seconds(1)));
}

TEST(LoopbackHttpServer, sendsABodyWithoutALengthUntilItCloses)
{
    loopback::HttpServer server;
    server.route("GET", "/stream", { 200, {}, std::string(100000, 'z'), false });
    EXPECT_EQ(fetch(server.baseUrl() + "/stream").length(), 100000);
}

TEST(LoopbackHttpServer, stopsAnsweringAfterItsLifetime)
{
    loopback::HttpServer server(std::chrono::milliseconds(0));
    server.route("GET", "/page", { 200, {}, "hello", true });
    int status = -1;
    EXPECT_EQ(fetch(server.baseUrl() + "/page", &status), "");
    EXPECT_EQ(server.requestCount(), 0u);
}
