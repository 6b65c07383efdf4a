#pragma once

#include <juce_core/juce_core.h>

// Where cloud generation is sent, and who may receive the account's token.
namespace generationendpoint
{
inline constexpr const char* kGenerationUrlVariable = "VELTOR_GENERATION_URL";
inline constexpr const char* kLocalRendererVariable = "VELTOR_LOCAL_RENDERER";

/** The generation service for a new take: VELTOR_GENERATION_URL when set and not empty
    (trimmed, without trailing "/");
    else empty (the local renderer) when VELTOR_LOCAL_RENDERER is exactly "1"; else the
    account service's base address. */
juce::String readGenerationEndpoint();

/** An https address (or plain http on a loopback host), its scheme written in lower case,
    with a host and none of "@", "?", "#". The generation service the user configured may be
    another host than the account service; an allowed address is sent the account's token. */
bool isAllowedGenerationUrl(const juce::String& url);

/** A cloud job id: "gen_" and then letters, digits, "_" or "-", 5 to 99 characters in all. */
bool isValidCloudJobId(const juce::String& id);
} // namespace generationendpoint
