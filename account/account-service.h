#pragma once

#include <juce_core/juce_core.h>

// Where the maker's account service lives and how the studio introduces itself to it.
namespace accountservice
{
/** The built-in address of the account service: an https origin without a trailing "/". */
inline constexpr const char* kDefaultApiBaseUrl = "https://api.veltortromz.com";

/** The maker's web site, where accounts are made ("/signup"). */
inline constexpr const char* kDefaultWebOrigin = "https://veltortromz.com";

/** The environment variable that points the studio at another account service. */
inline constexpr const char* kApiBaseUrlVariable = "VELTOR_ACCOUNT_API_URL";

/** The header lines of every sign-in request. */
inline constexpr const char* kHeaderBlock =
    "User-Agent: VELTORTromz/2.0 (account)\r\nAccept: application/json\r\nContent-Type: application/json\r\n";

inline constexpr const char* kSignInPath = "/v1/auth/login";
inline constexpr int kSignInTimeoutMs = 10000;
/** A sign-in reply is a small JSON object; anything longer is no answer. */
inline constexpr int kMaximumReplyBytes = 256 * 1024;
} // namespace accountservice

/** The account service's base address: VELTOR_ACCOUNT_API_URL when set and not empty, trimmed
    and without trailing "/", else the built-in address. */
juce::String accountApiBaseUrl();

/** The web site whose "/signup" page makes accounts for the account service at serviceBaseUrl
    (empty: accountApiBaseUrl): that service's own origin when it runs on this machine (the
    studio's local account service serves the page), else the maker's web site. */
juce::String accountWebOrigin(const juce::String& serviceBaseUrl);
