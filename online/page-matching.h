#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Reading the pages of the tempo sources: bot-challenge pages, the text of one HTML element,
// and how well a found title matches the query.

/** True for a 403, 429 or 503 status, or a body that holds "Just a moment", "cf-mitigated"
    or "challenge-platform" (ignoring case). */
bool isChallengePage(int status, const juce::String& body);

/** The trimmed text of the element whose opening tag starts at the position, skipping tags
    that follow the opening tag at once; only &amp; &ndash; &mdash; &nbsp; are decoded. */
juce::String htmlTextAt(const juce::String& html, int position);

/** htmlTextAt over the page's UTF-8 bytes from a byte offset: a reader that walks a whole page
    indexes it in constant time, where a String walks from its start on every index. */
juce::String htmlTextAtByte(const std::string& html, size_t offset);

/** How well a normalised candidate title matches a normalised query: 1000 + length when
    equal, 700 + the query's length when it contains the query, 500 + its length when the query
    contains it (longer than 3 characters), else by shared words of 3 or more characters. */
int titleMatchScore(const juce::String& query, const juce::String& candidate);

/** The score from which the tempo lookup accepts a candidate. */
inline constexpr int kAcceptedTitleScore = 200;
