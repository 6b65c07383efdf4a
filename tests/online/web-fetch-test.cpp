/*
 * Checks the address rules, redirect handling, size limits and text helpers used for web requests.
 * The pure functions are run over tables of inputs and expected results. The network tests each
 * build their own loopback server, register routes before the first request, fetch, and then read
 * the server's request log, so they verify what was sent as well as what was returned. Response
 * fields and log entries are compared together because a redirect chain can end in the right place
 * after the wrong number of hops.
 */
#include "online/web-fetch.h"
#include "support/loopback-http-server.h"

#include <gtest/gtest.h>

namespace
{
// Skipping the parsing keeps a query inside the target as written. JUCE would otherwise lift it
// out of the address and store it as separate parameters.
juce::URL at(const loopback::HttpServer& server, const std::string& target)
{
    return juce::URL::createWithoutParsing(juce::String(server.baseUrl() + target));
}

// The location is passed on untouched, so a test can give a relative path or a full address. The
// body "moved" is there to be noticed if a redirect page is ever mistaken for the final reply.
loopback::Reply redirectTo(const std::string& location, int status = 302)
{
    return { status, { { "Location", location } }, "moved", true };
}
} // namespace

TEST(WebFetch, onlyHttpsOrLoopbackPlainHttpIsPermitted)
{
    const struct
    {
        const char* url;
        bool permitted;
    } cases[] = {
        { "https://example.test/a", true },
        { "HTTPS://Example.test", true },
        { "http://127.0.0.1:8080/x", true },
        { "http://127.8.9.10/x", true },
        { "http://localhost:99/", true },
        { "http://[::1]:99/", true },
        { "http://example.test/a", false },
        { "http://127.0.0.1.example.test/", false },
        { "http://0.0.0.0:1/", false },
        { "http://localhost@example.test/", false },
        { "ftp://127.0.0.1/", false },
        { "https://", false },
        { "no scheme", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPermittedUrl(c.url), c.permitted) << c.url;
}

TEST(WebFetch, redirectsNeverStepDownToPlainHttp)
{
    // The target is acceptable as a first address, yet refused here: once a chain has reached
    // https, even loopback over plain http is a step down.
    EXPECT_FALSE(isPermittedRedirect("https://a.test/x", "http://127.0.0.1/y"));
    EXPECT_FALSE(isPermittedRedirect("https://a.test/x", "http://b.test/y"));
    EXPECT_FALSE(isPermittedRedirect("http://127.0.0.1/x", "http://b.test/y"));
    EXPECT_TRUE(isPermittedRedirect("https://a.test/x", "https://b.test/y"));
    // Moving up from plain http to https is allowed, even when it leaves the machine.
    EXPECT_TRUE(isPermittedRedirect("http://127.0.0.1/x", "https://b.test/y"));
    // Between loopback addresses both host and port may change while staying on plain http.
    EXPECT_TRUE(isPermittedRedirect("http://127.0.0.1:5/x", "http://localhost:6/y"));
}

TEST(WebFetch, redirectTargetsKeepTheCurrentOriginForRelativeLocations)
{
    // A location without a leading slash is placed at the root of the origin, so next?p=2 seen
    // from /a/b gives /next?p=2. One that starts with two slashes brings its own host and takes
    // over the current scheme. User info is dropped when the origin is carried over, but a port
    // such as 8443 stays.
    const struct
    {
        const char* current;
        const char* location;
        const char* next;
    } cases[] = {
        { "http://127.0.0.1:5000/first?a=1", "/search?q=x", "http://127.0.0.1:5000/search?q=x" },
        { "https://site.test/a/b", "next?p=2", "https://site.test/next?p=2" },
        { "https://site.test/a", "//other.test/path", "https://other.test/path" },
        { "https://site.test/a", "https://third.test/", "https://third.test/" },
        { "https://user@site.test:8443/a", "/b", "https://site.test:8443/b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(redirectTarget(c.current, c.location), c.next) << c.current << " + " << c.location;
}

TEST(WebFetch, aRelativeRedirectGoesToTheSameSchemeAndHost)
{
    loopback::HttpServer server;
    server.route("GET", "/first", redirectTo("/search?q=x"));
    server.route("GET", "/search?q=x", loopback::ok("found"));

    // The false argument asks for a GET and the empty braces add no extra header lines.
    const auto response = followRedirects(at(server, "/first"), false, {}, kTempoLookupRedirects);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "found");
    // The response reports the address that finally answered, not the one first asked for.
    EXPECT_EQ(response.url, juce::String(server.baseUrl() + "/search?q=x"));
    const auto log = server.requests();
    // A fatal check, because reading log[1] from a shorter log would be out of range.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].target, "/search?q=x");
}

TEST(WebFetch, aPostAnsweredWithARedirectContinuesAsAGet)
{
    loopback::HttpServer server;
    server.route("POST", "/searches", redirectTo("/results", 303));
    server.route("GET", "/results", loopback::ok("results"));

    // The parameter travels in the POST body, not in the address. Its space becomes %20 and its
    // ampersand %26, so the value "a b&c" remains one field instead of being split in two.
    const auto url = juce::URL(juce::String(server.baseUrl() + "/searches")).withParameter("query", "a b&c");
    const auto response = followRedirects(url, true, "X-Extra: 1\r\n", kTempoLookupRedirects);
    EXPECT_EQ(response.body, "results");
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "query=a%20b%26c");
    EXPECT_EQ(log[0].header("X-Extra"), "1");
    // The second request changes method, but the caller's extra header lines are repeated on it.
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].header("X-Extra"), "1");
}

TEST(WebFetch, theSixthRedirectInARowIsReturnedAsItIs)
{
    loopback::HttpServer server;
    // The chain is longer than the limit permits, so the fetch stops because of the limit and not
    // because a route is absent.
    for (int hop = 0; hop < 8; ++hop)
        server.route("GET", "/hop" + std::to_string(hop), redirectTo("/hop" + std::to_string(hop + 1)));

    const auto response = followRedirects(at(server, "/hop0"), false, {}, kTempoLookupRedirects);
    EXPECT_EQ(response.status, 302);
    // Requests go to /hop0 up to /hop5, which makes six requests and five followed redirects. The
    // sixth redirect, answered by /hop5, comes back unfollowed with its location /hop6 still
    // readable.
    EXPECT_EQ(response.location, "/hop6");
    EXPECT_EQ(response.url, juce::String(server.baseUrl() + "/hop5"));
    EXPECT_EQ(server.requestCount(), 6u);
}

TEST(WebFetch, aRedirectToAPlainHttpRemoteHostIsNotFollowed)
{
    loopback::HttpServer server;
    server.route("GET", "/away", redirectTo("http://0.0.0.0:1/elsewhere"));
    const auto response = followRedirects(at(server, "/away"), false, {}, kTempoLookupRedirects);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.location, "http://0.0.0.0:1/elsewhere");
    // A count of one shows that the refusal happens before any request for the new target. The
    // caller still gets the 302 and its location, whereas httpGetText turns the same reply into
    // empty text.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(httpGetText(server.baseUrl() + "/away").isEmpty());
}

TEST(WebFetch, tempoRequestsAskAsADesktopBrowserAndChartRequestsNameTheStudio)
{
    loopback::HttpServer server;
    server.route("GET", "/page", loopback::ok("ok"));
    // Extra header text consists of whole lines, each ended by a carriage return and line feed.
    // The log keeps request order, so log[0] belongs to this call and log[1] to httpGetText below.
    followRedirects(at(server, "/page"), false, "Accept: text/html\r\n", kTempoLookupRedirects);
    EXPECT_EQ(httpGetText(server.baseUrl() + "/page"), "ok");

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("User-Agent"), "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                           "(KHTML, like Gecko) Version/17.4 Safari/605.1.15");
    EXPECT_EQ(log[0].header("Accept-Language"), "en-US,en;q=0.9");
    EXPECT_EQ(log[0].header("Accept"), "text/html");
    EXPECT_EQ(log[1].header("User-Agent"), "VELTORTromz/2.0 (chart study)");
    EXPECT_EQ(log[1].header("Accept"), "application/json");
}

TEST(WebFetch, bodiesAreCappedAtTwoMebibytes)
{
    loopback::HttpServer server;
    // The body is exactly as long as the cap, which is still accepted. A single byte more must
    // give no text at all, not a shortened one that would look complete.
    const std::string limit(static_cast<size_t>(kMaximumReplyBytes), 'a');
    server.route("GET", "/limit", loopback::ok(limit));
    server.route("GET", "/announced", loopback::ok(limit + "b"));
    // The same excess byte, with the reply's last field false where the other hand-built replies
    // pass true. The cap has to hold for both forms.
    server.route("GET", "/unannounced", { 200, {}, limit + "b", false });

    EXPECT_EQ(httpGetText(server.baseUrl() + "/limit").length(), kMaximumReplyBytes);
    EXPECT_TRUE(httpGetText(server.baseUrl() + "/announced").isEmpty());
    EXPECT_TRUE(httpGetText(server.baseUrl() + "/unannounced").isEmpty());
    const auto response = followRedirects(at(server, "/unannounced"), false, {}, kTempoLookupRedirects);
    // The status survives when the body is discarded, so an empty body beside a 200 can mean that
    // the reply was too large.
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
}

TEST(WebFetch, failedRequestsGiveNoText)
{
    loopback::HttpServer server;
    server.route("GET", "/gone", { 404, {}, "not here", true });
    EXPECT_TRUE(httpGetText(server.baseUrl() + "/gone").isEmpty());

    // With no HTTP reply to report, the status stays 0 and the response keeps the requested
    // address.
    const auto refused = followRedirects(juce::URL("http://127.0.0.1:1/x"), false, {}, kTempoLookupRedirects);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_EQ(refused.url, "http://127.0.0.1:1/x");
}

TEST(WebFetch, serverIdsAreOnlyPositiveIntegers)
{
    EXPECT_EQ(positiveServerId(juce::var(42)), 42);
    // 3000000000 is above the 32-bit signed maximum of 2147483647, so the id has to be carried in
    // 64 bits throughout.
    EXPECT_EQ(positiveServerId(juce::var(juce::int64(3000000000LL))), 3000000000LL);
    EXPECT_EQ(positiveServerId(juce::var(7.0)), 7);
    EXPECT_EQ(positiveServerId(juce::var("123")), 123);
    // Zero doubles as the failure result, which is why it cannot be an id itself. Text must be
    // digits from end to end, so "12/../admin" is not read as 12. The 19-digit text would still
    // fit in 64 signed bits, so its refusal is a stricter limit than overflow.
    for (const auto& bad : { juce::var(0), juce::var(-5), juce::var(1.5), juce::var("12/../admin"), juce::var("-3"),
                             juce::var(""), juce::var("0"), juce::var("1234567890123456789"), juce::var() })
        EXPECT_EQ(positiveServerId(bad), 0) << bad.toString();
}

TEST(WebFetch, urlTextIsEscapedByteByByte)
{
    EXPECT_EQ(escapeUrlText("AC/DC & Co"), "AC%2FDC%20%26%20Co");
    EXPECT_EQ(escapeUrlText("a,$_-.*!'()b"), "a,$_-.*!'()b");
    // The accented letter is two bytes in UTF-8, C3 and A9, and each gets its own escape with
    // upper-case digits.
    EXPECT_EQ(escapeUrlText(juce::String(juce::CharPointer_UTF8("Beyonc\xc3\xa9"))), "Beyonc%C3%A9");
}

TEST(WebFetch, serviceBaseAddressesCarryNoUserQueryOrFragment)
{
    // A base address is a prefix for paths, so a query or fragment would swallow whatever is
    // appended to it. A path such as /v2 is fine, while spaces and line breaks are refused.
    const struct
    {
        const char* url;
        bool permitted;
    } cases[] = {
        { "https://api.example.test", true },
        { "https://api.example.test/v2", true },
        { "http://127.0.0.1:9000", true },
        { "http://api.example.test", false },
        { "https://user:pw@api.example.test", false },
        { "https://api.example.test/v2?key=1", false },
        { "https://api.example.test/v2#part", false },
        { "https://api.example.test/a b", false },
        { "https://api.example.test/a\r\nX: 1", false },
        { "https://", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPermittedBaseUrl(c.url), c.permitted) << c.url;
}

TEST(WebFetch, anOriginIsTheSchemeHostAndPortInLowerCase)
{
    EXPECT_EQ(urlOrigin("HTTPS://CDN.Example.test:8443/Ads/push.json"), "https://cdn.example.test:8443");
    EXPECT_EQ(urlOrigin("http://127.0.0.1:5000"), "http://127.0.0.1:5000");
    // The port is part of the origin, so one host on two ports counts as two origins.
    EXPECT_NE(urlOrigin("https://a.test/x"), urlOrigin("https://a.test:444/x"));
    EXPECT_EQ(urlOrigin("no address"), "");
}

TEST(WebFetch, aStreamedBodyReachesTheSinkOnlyFromTheFinalSuccessfulReply)
{
    loopback::HttpServer server;
    server.route("GET", "/first", redirectTo("/data"));
    server.route("GET", "/data", loopback::ok("payload"));
    server.route("GET", "/gone", { 404, {}, "error page", true });

    std::string received;
    // The sink appends to a string captured by reference, so that string has to be cleared before
    // each new fetch. Returning true lets the transfer go on.
    const WebBodySink sink = [&](const char* data, size_t size)
    {
        received.append(data, size);
        return true;
    };
    const WebTransferLimits limits { 4000, 4000, 1000 };
    auto response = fetchIntoSink(juce::String(server.baseUrl() + "/first"), {}, limits, 2, sink);
    EXPECT_TRUE(response.complete);
    EXPECT_EQ(response.status, 200);
    // Only the last reply's bytes arrive; the redirect page's "moved" is absent. The response body
    // is empty because the data went to the sink instead.
    EXPECT_EQ(received, "payload");
    EXPECT_TRUE(response.body.isEmpty());

    received.clear();
    response = fetchIntoSink(juce::String(server.baseUrl() + "/gone"), {}, limits, 2, sink);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(received, "");

    received.clear();
    // The limit of 3 is below the 7 bytes of "payload". Some bytes may already have reached the
    // sink by then, so a caller must check the complete flag before using them.
    response = fetchIntoSink(juce::String(server.baseUrl() + "/data"), {}, { 4000, 4000, 3 }, 2, sink);
    EXPECT_FALSE(response.complete);
    EXPECT_LE(received.size(), 3u);
}
