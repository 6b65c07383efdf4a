#pragma once

#include "common/secret-bytes.h"

#include <juce_core/juce_core.h>

// The sign-in exchange with the account service as plain rules: the body the studio sends
// and what it makes of the reply. Neither the password nor the token ever reaches a log.
namespace signin
{
inline constexpr const char* kSignedIn = "Signed in";
inline constexpr const char* kUnreachable = "Could not reach VELTOR account server";
inline constexpr const char* kInvalidReply = "Invalid server response";
inline constexpr const char* kMissingToken = "Missing session token";
inline constexpr const char* kAddressRefused = "The VELTOR account server address must use https";

/** Tokens longer than this are refused: they travel in every request header. */
inline constexpr int kMaximumTokenLength = 4096;
} // namespace signin

/** The outcome of one sign-in: all empty, false or 0 unless the sign-in set them. */
struct AccountAuthResult
{
    bool ok = false;
    juce::String message;
    juce::String token;
    juce::String userId;
    juce::String email;
    juce::String name;
    juce::int64 signedInAtMs = 0;
};

/** A token that may go into a header line: 1 to kMaximumTokenLength visible ASCII characters,
    so no reply can smuggle a line break (and with it another header) into a request. */
bool isValidSessionToken(const juce::String& token);

/** {"email": the trimmed address, "password": the password unchanged} as multi-line JSON, in
    bytes that are wiped when they go. */
SecretBytes signInRequestBody(const juce::String& email, const juce::String& password);

/** What a reply means. status is 0 when no reply arrived; body is empty unless it arrived
    whole. Only a 2xx reply with a valid token signs in; its time is nowMs. */
AccountAuthResult readSignInReply(int status, const juce::String& body, juce::int64 nowMs);
