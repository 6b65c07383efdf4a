/*
 * Signs the user in and out and holds the session that results. loginAsync builds the request on
 * the caller's thread, a pool job sends it, and deliver brings the reply back to the message
 * thread, where applySignIn stores it before the callback runs. The job carries copies and a weak
 * reference instead of the manager itself, so the session's fields need no lock. bearerAuthHeader
 * then reads the stored token.
 */
#include "account/account-manager.h"

#include "account/account-service.h"
#include "common/paths.h"
#include "online/web-fetch.h"
#include "online/web-request.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace
{
constexpr const char* kLeftoverSessionFile = "session.json";

// Called from the pool's job and from loginAsync itself. The weak reference is looked up inside
// the queued function, so a manager destroyed while the message waits is noticed there.
void deliver(const juce::WeakReference<AccountManager>& session, const AccountAuthResult& result,
             std::function<void(const AccountAuthResult&)> callback)
{
    juce::MessageManager::callAsync(
        [session, result, callback = std::move(callback)]
        {
            auto* alive = session.get();
            if (alive == nullptr)
                return;
            // The session is updated first, so a callback that reads the manager sees the new
            // token and name.
            alive->applySignIn(result);
            if (callback)
                callback(result);
        });
}
} // namespace

AccountManager::AccountManager(juce::String apiBaseUrlToUse) : apiBaseUrl(std::move(apiBaseUrlToUse)) {}

AccountManager::AccountManager() : AccountManager(accountApiBaseUrl()) {}

void AccountManager::loginAsync(juce::ThreadPool& pool, const juce::String& emailAddress,
                                const juce::String& password, std::function<void(const AuthResult&)> callback)
{
    const auto base = apiBaseUrl.isNotEmpty() ? apiBaseUrl : accountApiBaseUrl();
    const juce::WeakReference<AccountManager> session(this);
    if (!isPermittedBaseUrl(base))
    {
        // A refusal takes the same queued way as a reply, so the callback does not run before
        // loginAsync returns.
        AuthResult refused;
        refused.message = signin::kAddressRefused;
        deliver(session, refused, std::move(callback));
        return;
    }

    // The pool's jobs are copyable, so the one body travels behind a shared pointer; it is
    // wiped as soon as the request is sent.
    auto body = std::make_shared<SecretBytes>(signInRequestBody(emailAddress, password));
    pool.addJob(
        [session, url = base + accountservice::kSignInPath, body, callback = std::move(callback)]() mutable
        {
            const auto reply = sendSecretPost(url, *body, accountservice::kHeaderBlock,
                                              accountservice::kSignInTimeoutMs, accountservice::kMaximumReplyBytes);
            body->wipe();
            deliver(session, readSignInReply(reply.status, reply.body, juce::Time::currentTimeMillis()),
                    std::move(callback));
        });
}

void AccountManager::applySignIn(const AuthResult& result)
{
    if (!result.ok)
        return;
    // Compared before the assignments below overwrite the old values. A reply that changes just
    // the name or userId is stored without onChange.
    const bool identityChanged = result.token != token || result.email != email;
    token = result.token;
    userId = result.userId;
    email = result.email;
    name = result.name;
    signedInAtMs = result.signedInAtMs;
    if (identityChanged && onChange)
        onChange();
}

void AccountManager::signOut()
{
    token = {};
    userId = {};
    email = {};
    name = {};
    signedInAtMs = 0;
    const auto folder = paths::studioDocumentsFolder();
    folder.createDirectory();
    folder.getChildFile(kLeftoverSessionFile).deleteFile();
    if (onChange)
        onChange();
}

juce::String bearerAuthHeader(const AccountManager& session)
{
    if (!isValidSessionToken(session.token))
        return {};
    return "Authorization: Bearer " + session.token + "\r\n";
}
