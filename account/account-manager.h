#pragma once

#include "account/sign-in-reply.h"

#include <juce_core/juce_core.h>

#include <functional>

// The signed-in session, held in memory only: every start of the studio begins signed out.
// Everything here runs on the message thread except the sign-in request, which runs as a job
// of the pool it is given and touches nothing of the session.
class AccountManager
{
public:
    using AuthResult = AccountAuthResult;

    explicit AccountManager(juce::String apiBaseUrlToUse);
    AccountManager();

    /** Called whenever the session's identity changes. */
    std::function<void()> onChange;
    juce::String token; // empty = signed out
    juce::String userId;
    juce::String email;
    juce::String name;
    juce::int64 signedInAtMs = 0;
    juce::String apiBaseUrl;

    /** Posts the sign-in to the pool and returns at once. The session and then the callback get
        the result later on the message thread; both are skipped when this session is gone by
        then (a component's callback guards itself, e.g. with a SafePointer). The password
        lives only in the request body, which the job drops once it is sent. */
    void loginAsync(juce::ThreadPool& pool, const juce::String& emailAddress, const juce::String& password,
                    std::function<void(const AuthResult&)> callback);

    /** Ends the session and removes any session.json left in the studio's documents folder. */
    void signOut();

    /** Takes a finished sign-in into the session: a failure changes nothing; onChange runs for
        a new token, or for the same token with another e-mail address. */
    void applySignIn(const AuthResult& result);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(AccountManager)
    JUCE_DECLARE_NON_COPYABLE(AccountManager)
};

/** "Authorization: Bearer " + token + CRLF while a valid token is held, else empty. */
juce::String bearerAuthHeader(const AccountManager& session);
