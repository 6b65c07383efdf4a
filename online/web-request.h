#pragma once

#include "common/secret-bytes.h"

#include <juce_core/juce_core.h>

#include <functional>

// One HTTP request, no redirect followed. The framework's web stream on Linux drops the first
// header line of a reply (so a redirect's location can vanish) and has no overall time-out,
// so the studio drives the transfer library itself: certificates verified, only http and
// https, one time-out for the whole request and a hard cap on the body.

struct WebReply
{
    int status = 0;        // 0 when no reply arrived
    juce::String body;     // empty unless the whole body arrived within the cap
    juce::String location; // the reply's location header, empty when absent
    bool complete = false; // the whole body arrived within the cap and the time-out
    juce::int64 declaredLength = -1; // the reply's announced body length; -1 when it named none
    bool overLimit = false;          // the transfer stopped because the body passed the cap
};

/** Takes the next piece of a streamed body; false stops the transfer. */
using WebBodySink = std::function<bool(const char* data, size_t size)>;

/** How long a streamed transfer may take and how much it may bring. */
struct WebTransferLimits
{
    int connectTimeoutMs = 8000;
    int totalTimeoutMs = 8000;
    juce::int64 maximumBodyBytes = 0;
};

/** Sends a GET to url, or a POST of postBody when post is set; headers are CRLF-separated
    lines. The caller checks that the address is permitted. */
WebReply sendWebRequest(const juce::String& url, bool post, const juce::String& postBody,
                        const juce::String& headers, int timeoutMs, int maximumBodyBytes);

/** POSTs a body that holds a secret, straight from its bytes: the transfer makes no copy that
    outlives the request, and the memory the transfer library frees is wiped first. */
WebReply sendSecretPost(const juce::String& url, const SecretBytes& postBody, const juce::String& headers,
                        int timeoutMs, int maximumBodyBytes);

/** Sends a GET to url and hands the body of a 2xx reply to the sink as it arrives, so no body
    is held whole in memory; bodies of other replies are dropped. The reply's body stays empty. */
WebReply streamWebRequest(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                          const WebBodySink& sink);

/** Like sendWebRequest; shouldStop is asked about once a second while the request runs,
    also while the server sends nothing, and true ends it at once (incomplete). */
WebReply sendWebRequestUntil(const juce::String& url, bool post, const juce::String& postBody,
                             const juce::String& headers, int timeoutMs, int maximumBodyBytes,
                             const std::function<bool()>& shouldStop);

/** Like streamWebRequest; shouldStop is asked about once a second while the transfer runs,
    also while the server sends nothing, and true ends it at once (incomplete). */
WebReply streamWebRequestUntil(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                               const WebBodySink& sink, const std::function<bool()>& shouldStop);
