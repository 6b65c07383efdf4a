#include "neural/generation-endpoint.h"

#include "account/account-service.h"
#include "online/web-fetch.h"

#include <cstdlib>

namespace generationendpoint
{
namespace
{
constexpr int kShortestJobId = 5;
constexpr int kLongestJobId = 99;
} // namespace

juce::String readGenerationEndpoint()
{
    const char* configured = std::getenv(kGenerationUrlVariable);
    if (configured != nullptr && *configured != 0)
    {
        // The same address as the one a job records, so a saved take's service still matches.
        auto base = juce::String::fromUTF8(configured).trim();
        while (base.endsWithChar('/'))
            base = base.dropLastCharacters(1);
        return base;
    }
    const char* local = std::getenv(kLocalRendererVariable);
    if (local != nullptr && juce::String::fromUTF8(local) == "1")
        return {};
    return accountApiBaseUrl();
}

bool isAllowedGenerationUrl(const juce::String& url)
{
    // The scheme as written, not folded: "HTTPS://" is refused.
    return (url.startsWith("https://") || url.startsWith("http://")) && isPermittedBaseUrl(url);
}

bool isValidCloudJobId(const juce::String& id)
{
    return id.startsWith("gen_") && id.length() >= kShortestJobId && id.length() <= kLongestJobId
           && id.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
}
} // namespace generationendpoint
