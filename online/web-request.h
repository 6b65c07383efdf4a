#pragma once

#include <juce_core/juce_core.h>

// One HTTP request, no redirect followed. The framework's web stream on Linux drops the first
// header line of a reply (so a redirect's location can vanish) and has no overall time-out,
// so the studio drives the transfer library itself: certificates verified, only http and
// https, one time-out for the whole request and a hard cap on the body.

struct WebReply
{
    int status = 0;        // 0 when no reply arrived
    juce::String body;     // empty unless the whole body arrived within the cap
    juce::String location; // the reply's location header, empty when absent
};

/** Sends a GET to url, or a POST of postBody when post is set; headers are CRLF-separated
    lines. The caller checks that the address is permitted. */
WebReply sendWebRequest(const juce::String& url, bool post, const juce::String& postBody,
                        const juce::String& headers, int timeoutMs, int maximumBodyBytes);
