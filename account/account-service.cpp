/*
 * Resolves the account service's base address from the environment or the built-in default, and
 * picks the matching sign-up site.
 */
#include "account/account-service.h"

#include "online/web-fetch.h"

#include <cstdlib>

juce::String accountApiBaseUrl()
{
    const char* configured = std::getenv(accountservice::kApiBaseUrlVariable);
    if (configured == nullptr || *configured == 0)
        return accountservice::kDefaultApiBaseUrl;
    auto base = juce::String::fromUTF8(configured).trim();
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return base;
}

juce::String accountWebOrigin(const juce::String& serviceBaseUrl)
{
    const auto service = serviceBaseUrl.isNotEmpty() ? serviceBaseUrl : accountApiBaseUrl();
    if (isLoopbackUrl(service) && isPermittedBaseUrl(service))
        return urlOrigin(service);
    return accountservice::kDefaultWebOrigin;
}
