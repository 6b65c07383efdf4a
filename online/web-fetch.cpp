/*
 * Sends web requests under one address policy and follows redirects by hand. The public fetch
 * functions choose headers, limits and a way of sending, then run through followHops, which calls
 * fetchOnce for each hop. Because sending is a callback, buffered and streamed transfers share the
 * same loop and the same checks. An address is tested before each send, and a redirect also before
 * it is taken. The address tests rest on splitUrl, so they agree on what the scheme and host are.
 */
#include "online/web-fetch.h"

#include "online/web-request.h"

namespace
{
constexpr int kLongestServerIdDigits = 18;

struct UrlParts
{
    juce::String scheme;    // lower case
    juce::String authority; // host and port as written, without user information
    juce::String host;      // lower case, IPv6 addresses in brackets
};

UrlParts splitUrl(const juce::String& url)
{
    UrlParts parts;
    const int schemeEnd = url.indexOf("://");
    // Text without a scheme leaves all parts empty, and the permission and loopback tests then
    // refuse it.
    if (schemeEnd <= 0)
        return parts;
    parts.scheme = url.substring(0, schemeEnd).toLowerCase();
    auto rest = url.substring(schemeEnd + 3);
    // The authority is cut off before "@" is looked for, so an "@" in the path, as in "host/x@y",
    // is not mistaken for user information.
    const int authorityEnd = rest.indexOfAnyOf("/?#");
    auto authority = authorityEnd < 0 ? rest : rest.substring(0, authorityEnd);
    if (authority.containsChar('@'))
        authority = authority.fromLastOccurrenceOf("@", false, false);
    parts.authority = authority;
    // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:8080" gives "[::1]",
    // while "localhost:8080" is cut at the colon.
    parts.host = authority.startsWithChar('[') ? authority.upToFirstOccurrenceOf("]", true, false)
                                                : authority.upToFirstOccurrenceOf(":", false, false);
    parts.host = parts.host.toLowerCase();
    return parts;
}

bool isLoopbackHost(const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    // Exactly four numeric parts are required, so a name that merely begins like a loopback
    // address, such as "127.0.0.1.example", is refused; so is the short form "127.1".
    const auto numbers = juce::StringArray::fromTokens(host, ".", "");
    if (numbers.size() != 4 || numbers[0] != "127")
        return false;
    for (const auto& number : numbers)
        if (number.isEmpty() || number.length() > 3 || !number.containsOnly("0123456789") || number.getIntValue() > 255)
            return false;
    return true;
}

using SendOnce = std::function<WebReply(const juce::String& address, bool post, const juce::String& form)>;

HttpResponse fetchOnce(const juce::URL& url, bool post, const SendOnce& send)
{
    HttpResponse response;
    response.url = url.toString(true);
    // The URL is already filled in, so a refused address comes back with status 0 and can still be
    // named by the caller.
    if (!isPermittedUrl(response.url))
        return response;
    // A POST carries the URL's parameters as its body.
    const auto address = post ? url.toString(false) : response.url;
    // The "?" is not part of a form body: "?query=abc" is sent as "query=abc".
    const auto form = post ? url.getQueryString().fromFirstOccurrenceOf("?", false, false) : juce::String();
    const auto reply = send(address, post, form);
    response.status = reply.status;
    response.location = reply.location;
    response.body = reply.body;
    response.complete = reply.complete;
    return response;
}

HttpResponse followHops(juce::URL url, bool post, int redirectsLeft, const SendOnce& send)
{
    for (;;)
    {
        auto response = fetchOnce(url, post, send);
        const auto location = response.location.trim();
        // A redirect reply is returned as it is when no hops are left or it names no location, so
        // callers must be ready for a 3xx status.
        if (response.status < 300 || response.status > 399 || redirectsLeft <= 0 || location.isEmpty())
            return response;
        const auto next = redirectTarget(response.url, location);
        if (!isPermittedRedirect(response.url, next))
            return response;
        // Parsing would take the query apart and escape it anew; this keeps the address as the
        // server wrote it.
        url = juce::URL::createWithoutParsing(next);
        // The form belongs to the first request only; later hops are plain GETs.
        post = false;
        --redirectsLeft;
    }
}

HttpResponse fetchFollowingRedirects(const juce::URL& url, bool post, const juce::String& headers, int timeoutMs,
                                     int redirectsLeft, int maximumBodyBytes = kMaximumReplyBytes)
{
    // Capturing by reference is fine because followHops finishes with the callback before it
    // returns.
    return followHops(url, post, redirectsLeft,
                      [&](const juce::String& address, bool postHere, const juce::String& form)
                      { return sendWebRequest(address, postHere, form, headers, timeoutMs, maximumBodyBytes); });
}
} // namespace

bool isPermittedUrl(const juce::String& url)
{
    const auto parts = splitUrl(url);
    if (parts.host.isEmpty())
        return false;
    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost(parts.host));
}

bool isLoopbackUrl(const juce::String& url)
{
    const auto parts = splitUrl(url);
    return (parts.scheme == "http" || parts.scheme == "https") && isLoopbackHost(parts.host);
}

bool isPermittedBaseUrl(const juce::String& url)
{
    // A path appended to a base holding "?" or "#" would end up in its query or fragment.
    if (!isPermittedUrl(url) || url.containsAnyOf("?#@"))
        return false;
    for (const auto character : url)
        if (character <= 0x20 || character == 0x7f)
            return false;
    return true;
}

juce::String urlOrigin(const juce::String& url)
{
    const auto parts = splitUrl(url);
    if (parts.host.isEmpty())
        return {};
    // The port is kept as written, so an address with an explicit default port gives a different
    // origin from one without.
    return parts.scheme + "://" + parts.authority.toLowerCase();
}

bool isPermittedRedirect(const juce::String& fromUrl, const juce::String& toUrl)
{
    // From https even a loopback http target is refused, although isPermittedUrl alone would
    // accept it.
    return isPermittedUrl(toUrl) && !(splitUrl(fromUrl).scheme == "https" && splitUrl(toUrl).scheme != "https");
}

juce::String redirectTarget(const juce::String& currentUrl, const juce::String& location)
{
    if (location.startsWithIgnoreCase("http://") || location.startsWithIgnoreCase("https://"))
        return location;
    // This has to precede the single-slash case below, which would otherwise join "//host" to the
    // current host as a path.
    if (location.startsWith("//"))
        return "https:" + location;
    const auto parts = splitUrl(currentUrl);
    return parts.scheme + "://" + parts.authority + (location.startsWithChar('/') ? "" : "/") + location;
}

HttpResponse followRedirects(const juce::URL& url, bool post, const juce::String& extraHeaders, int redirectsLeft)
{
    return fetchFollowingRedirects(url, post, juce::String(kTempoLookupHeaderBlock) + extraHeaders,
                                   kTempoLookupTimeoutMs, redirectsLeft);
}

juce::String httpGetText(const juce::String& url)
{
    const auto response = fetchFollowingRedirects(juce::URL::createWithoutParsing(url), false, kChartHeaderBlock,
                                                  kChartRequestTimeoutMs, kChartRequestRedirects);
    // A redirect that was not followed is no answer either.
    if (response.status < 200 || response.status > 299)
        return {};
    return response.body;
}

HttpResponse fetchText(const juce::String& url, const juce::String& headers, int timeoutMs, int redirectsLeft,
                       int maximumBodyBytes)
{
    return fetchFollowingRedirects(juce::URL::createWithoutParsing(url), false, headers, timeoutMs, redirectsLeft,
                                   maximumBodyBytes);
}

HttpResponse fetchIntoSink(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                           int redirectsLeft, const WebBodySink& sink)
{
    // The callback ignores the method and form because this transfer starts as a GET and
    // followHops never turns a GET into a POST.
    return followHops(juce::URL::createWithoutParsing(url), false, redirectsLeft,
                      [&](const juce::String& address, bool, const juce::String&)
                      { return streamWebRequest(address, headers, limits, sink); });
}

juce::String escapeUrlText(const juce::String& text)
{
    return juce::URL::addEscapeChars(text, false, true);
}

juce::int64 positiveServerId(const juce::var& value)
{
    juce::String digits;
    // Negative numbers become 0, the same answer as for no id.
    if (value.isInt() || value.isInt64())
        return juce::jmax<juce::int64>(0, static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double number = static_cast<double>(value);
        constexpr double largestExactInteger = 9007199254740992.0;
        // From 2^53 on, a double can no longer tell neighbouring integers apart, so the id might
        // be another one. 12.5 fails the floor test, and NaN fails the first comparison.
        return number >= 1.0 && number < largestExactInteger && number == std::floor(number)
                   ? static_cast<juce::int64>(number)
                   : 0;
    }
    if (value.isString())
        digits = value.toString();
    // Eighteen digits always fit a 64-bit integer, while nineteen may not. Signs, spaces and
    // exponents are refused, and values of other types arrive here with no digits and give 0.
    if (digits.isEmpty() || digits.length() > kLongestServerIdDigits || !digits.containsOnly("0123456789"))
        return 0;
    return digits.getLargeIntValue();
}
