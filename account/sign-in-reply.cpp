#include "account/sign-in-reply.h"

#include "common/guarded-json.h"
#include "common/json-values.h"

namespace
{
AccountAuthResult failure(const juce::String& message)
{
    AccountAuthResult result;
    result.message = message;
    return result;
}

bool holdsValue(const juce::var& value)
{
    return !value.isVoid() && !value.isUndefined();
}
} // namespace

bool isValidSessionToken(const juce::String& token)
{
    if (token.isEmpty() || token.length() > signin::kMaximumTokenLength)
        return false;
    for (const auto character : token)
        if (character < 0x21 || character > 0x7e)
            return false;
    return true;
}

SecretBytes signInRequestBody(const juce::String& email, const juce::String& password)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("email", email.trim());
    // The property shares the caller's text: no copy of the password is made here.
    object->setProperty("password", password);
    const juce::var body(object);
    // Written straight into storage of its final size (every character escaped as a pair of
    // \u sequences at worst), so no growing buffer leaves a copy behind.
    SecretBytes bytes(static_cast<size_t>(email.length() + password.length()) * 12 + 64);
    juce::MemoryOutputStream stream(bytes.data(), bytes.capacity());
    juce::JSON::writeToStream(stream, body, false);
    bytes.setSize(stream.getDataSize());
    return bytes;
}

AccountAuthResult readSignInReply(int status, const juce::String& body, juce::int64 nowMs)
{
    if (status == 0 || body.trim().isEmpty())
        return failure(signin::kUnreachable);
    const auto reply = guardedjson::parse(body);
    if (!jsonvalues::isObject(reply))
        return failure(signin::kInvalidReply);

    const auto error = reply.getProperty("error", {});
    if (holdsValue(error))
    {
        const auto text = error.toString().trim();
        return failure(text.isNotEmpty() ? text : juce::String(signin::kInvalidReply));
    }
    // Only a successful reply signs in, whatever else an error reply carries.
    if (status < 200 || status > 299)
        return failure(signin::kInvalidReply);

    const auto token = reply.getProperty("token", {}).toString();
    if (token.isEmpty())
        return failure(signin::kMissingToken);
    if (!isValidSessionToken(token))
        return failure(signin::kInvalidReply);

    AccountAuthResult result;
    result.ok = true;
    result.message = signin::kSignedIn;
    result.token = token;
    result.signedInAtMs = nowMs;
    const auto account = reply.getProperty("account", {});
    if (jsonvalues::isObject(account))
    {
        result.userId = account.getProperty("id", {}).toString();
        result.email = account.getProperty("email", {}).toString();
        result.name = account.getProperty("name", {}).toString();
        if (result.name.isEmpty())
            result.name = result.email;
    }
    return result;
}
