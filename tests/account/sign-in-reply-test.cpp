/*
 * Checks both halves of the sign-in exchange without a network: the JSON body that goes out, and
 * the reading of the status and body that come back. Each reply is fed straight to
 * readSignInReply, whose result holds either a token with the account's details or only a message.
 * The token rule is also tested by itself, since a reply with a bad token has to fail.
 */
#include "account/sign-in-reply.h"

#include <gtest/gtest.h>

TEST(SignInReply, requestBodyHoldsTheTrimmedAddressAndThePasswordUnchanged)
{
    const auto bytes = signInRequestBody("  me@example.test \n", " pass word ");
    const juce::String body(bytes.view().data(), bytes.view().size());
    // A raw line break can come only from the JSON layout, because one inside a value would be
    // written escaped.
    EXPECT_TRUE(body.containsChar('\n'));
    const auto parsed = juce::JSON::parse(body);
    EXPECT_EQ(parsed.getProperty("email", {}).toString(), "me@example.test");
    EXPECT_EQ(parsed.getProperty("password", {}).toString(), " pass word ");
    // indexOf gives -1 for a missing key, so this order check relies on the two parsed values
    // above being found.
    EXPECT_LT(body.indexOf("\"email\""), body.indexOf("\"password\""));
}

TEST(SignInReply, everyFailureGivesItsOneMessage)
{
    const struct
    {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        { 0, "", signin::kUnreachable },
        { 200, "  \n", signin::kUnreachable },
        { 200, "[1,2]", signin::kInvalidReply },
        { 200, "<html>", signin::kInvalidReply },
        { 401, R"({"error":"Bad credentials"})", "Bad credentials" },
        { 200, R"({"error":"Account locked","token":"t"})", "Account locked" },
        { 200, R"({"token":"","account":{"id":"1","email":"a@b.test"}})", signin::kMissingToken },
        { 200, R"({"account":{"id":"1"}})", signin::kMissingToken },
        // An error reply that carries a token still does not sign in.
        { 500, R"({"token":"abc"})", signin::kInvalidReply },
        { 302, R"({"token":"abc"})", signin::kInvalidReply },
        // A token that would break the header line it travels in.
        { 200, R"({"token":"abc\r\nX-Injected: 1"})", signin::kInvalidReply },
        { 200, R"({"token":"with space"})", signin::kInvalidReply },
    };
    for (const auto& c : cases)
    {
        // The clock value is not zero, so a signedInAtMs of 0 shows that a failure leaves the time
        // unset.
        const auto result = readSignInReply(c.status, c.body, 1234);
        EXPECT_FALSE(result.ok) << c.body;
        EXPECT_EQ(result.message, c.message) << c.body;
        EXPECT_TRUE(result.token.isEmpty()) << c.body;
        EXPECT_EQ(result.signedInAtMs, 0) << c.body;
    }
}

TEST(SignInReply, aSuccessfulReplyFillsTheAccountAndNamesItByItsAddressWhenUnnamed)
{
    const auto named = readSignInReply(200, R"({"token":"tok","account":{"id":7,"email":"a@b.test","name":"Ann"}})", 99);
    EXPECT_TRUE(named.ok);
    EXPECT_EQ(named.message, "Signed in");
    EXPECT_EQ(named.token, "tok");
    EXPECT_EQ(named.userId, "7");
    EXPECT_EQ(named.email, "a@b.test");
    EXPECT_EQ(named.name, "Ann");
    EXPECT_EQ(named.signedInAtMs, 99);

    const auto unnamed = readSignInReply(201, R"({"token":"tok","account":{"id":"u","email":"a@b.test"}})", 1);
    EXPECT_EQ(unnamed.name, "a@b.test");

    // The token alone decides success here: an account that is no object leaves all three details
    // empty, and the name has no address to fall back on.
    const auto noAccount = readSignInReply(200, R"({"token":"tok","account":"nobody"})", 1);
    EXPECT_TRUE(noAccount.ok);
    EXPECT_TRUE(noAccount.email.isEmpty() && noAccount.userId.isEmpty() && noAccount.name.isEmpty());
}

TEST(SignInReply, tokensAreVisibleAsciiOfBoundedLength)
{
    EXPECT_TRUE(isValidSessionToken("!~azAZ09.-_"));
    EXPECT_FALSE(isValidSessionToken(""));
    // Visible ASCII runs from 0x21 '!' to 0x7E '~', so 0x7F is the first value past the end.
    EXPECT_FALSE(isValidSessionToken("a\x7f"));
    EXPECT_FALSE(isValidSessionToken(juce::String::repeatedString("a", signin::kMaximumTokenLength + 1)));
    EXPECT_TRUE(isValidSessionToken(juce::String::repeatedString("a", signin::kMaximumTokenLength)));
}
