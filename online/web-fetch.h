#pragma once

#include "online/web-request.h"

#include <juce_core/juce_core.h>

// Fetching from the web sources. Plain http is accepted only for loopback hosts; everything
// else must be https (the transport verifies certificates). Redirects are followed by hand,
// never to a plain-http address from https, and every body is capped.

/** The result of one fetch: the last hop's status (0 when no connection was made), body,
    "location" header and full URL. */
struct HttpResponse
{
    int status = 0;
    juce::String body;
    juce::String location;
    juce::String url;
    bool complete = false; // the last hop's whole body arrived
};

/** No reply body is read beyond this; a longer one counts as no body. */
inline constexpr int kMaximumReplyBytes = 2 * 1024 * 1024;
inline constexpr int kTempoLookupTimeoutMs = 7000;
inline constexpr int kTempoLookupRedirects = 5;
inline constexpr int kChartRequestTimeoutMs = 4000;
inline constexpr int kChartRequestRedirects = 4;

/** The first header lines of every tempo-source request: the tempo sites answer browsers, so
    the lookup asks as a desktop browser does. */
inline constexpr const char* kTempoLookupHeaderBlock =
    "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.4 Safari/605.1.15\r\nAccept-Language: en-US,en;q=0.9\r\n";
/** The header lines of every chart-study and artist-lookup request. */
inline constexpr const char* kChartHeaderBlock = "User-Agent: VELTORTromz/2.0 (chart study)\r\nAccept: application/json\r\n";

/** An https address, or a plain-http address of a loopback host (127.x.x.x, localhost, [::1]). */
bool isPermittedUrl(const juce::String& url);

/** An http or https address whose host is a loopback host. */
bool isLoopbackUrl(const juce::String& url);

/** A permitted address fit to be a service's base: no user information, query, fragment,
    white space or control character anywhere in it. */
bool isPermittedBaseUrl(const juce::String& url);

/** The scheme and authority (host and port) in lower case, such as "https://host:8443";
    empty when the address has no host. */
juce::String urlOrigin(const juce::String& url);

/** A permitted target that does not step down from https to plain http. */
bool isPermittedRedirect(const juce::String& fromUrl, const juce::String& toUrl);

/** Where a redirect's location leads from the current URL: an absolute "http..." location as
    it is, "//host..." over https, anything else on the current URL's scheme, host and port. */
juce::String redirectTarget(const juce::String& currentUrl, const juce::String& location);

/** One request with the tempo lookup's header block followed by extraHeaders, then by hand up
    to redirectsLeft permitted redirects, each as a GET. */
HttpResponse followRedirects(const juce::URL& url, bool post, const juce::String& extraHeaders, int redirectsLeft);

/** A GET with the chart header block; the body of a 2xx reply, or empty. */
juce::String httpGetText(const juce::String& url);

/** A GET with the given header block, then by hand up to redirectsLeft permitted redirects;
    each hop's body is capped at maximumBodyBytes. */
HttpResponse fetchText(const juce::String& url, const juce::String& headers, int timeoutMs, int redirectsLeft,
                       int maximumBodyBytes);

/** Like fetchText, but the body of the final 2xx reply goes to the sink as it arrives (see
    streamWebRequest); the response's body stays empty. */
HttpResponse fetchIntoSink(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                           int redirectsLeft, const WebBodySink& sink);

/** Text escaped for a URL: every UTF-8 byte other than a letter, a digit or one of
    , $ _ - . * ! ' ( ) as "%" and two upper-case hex digits. */
juce::String escapeUrlText(const juce::String& text);

/** A server id from JSON (a number, or a text of digits) as a positive integer; 0 when it is
    anything else, so nothing but digits ever enters a URL path. */
juce::int64 positiveServerId(const juce::var& value);
