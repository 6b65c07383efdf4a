/*
 * Checks how the account server's base address is derived from the environment and how a session's
 * token becomes a bearer header line. Both are plain calls without a server.
 */
#include "account/account-manager.h"
#include "account/account-service.h"
#include "message-loop.h"

#include <gtest/gtest.h>

TEST(AccountService, baseUrlComesFromTheEnvironmentTrimmedAndWithoutTrailingSlashes)
{
    // Blanks at both ends and all trailing slashes go, but a path such as /api stays. An empty
    // value falls back to the built-in address.
    const struct
    {
        const char* value;
        const char* base;
    } cases[] = {
        { "http://127.0.0.1:8080//", "http://127.0.0.1:8080" },
        { "  https://accounts.example.test/api/ \t", "https://accounts.example.test/api" },
        { "https://accounts.example.test", "https://accounts.example.test" },
        { "", accountservice::kDefaultApiBaseUrl },
    };
    for (const auto& c : cases)
    {
        const accounttests::ScopedVariable variable(accountservice::kApiBaseUrlVariable, c.value);
        EXPECT_EQ(accountApiBaseUrl(), c.base) << c.value;
    }
}

TEST(AccountService, withoutTheVariableTheBuiltInHttpsAddressIsUsed)
{
    const accounttests::ScopedVariable variable(accountservice::kApiBaseUrlVariable, "");
    // Removes the variable altogether, which is a different case from the empty value in the test
    // above.
    unsetenv(accountservice::kApiBaseUrlVariable);
    EXPECT_EQ(accountApiBaseUrl(), accountservice::kDefaultApiBaseUrl);
    EXPECT_TRUE(accountApiBaseUrl().startsWith("https://"));
    EXPECT_FALSE(accountApiBaseUrl().endsWithChar('/'));
    EXPECT_EQ(AccountManager().apiBaseUrl, accountApiBaseUrl());
}

TEST(AccountService, bearerHeaderCarriesOnlyAVisibleAsciiToken)
{
    AccountManager session("https://accounts.example.test");
    EXPECT_EQ(bearerAuthHeader(session), "");
    session.token = "abc.DEF-123_~+/=";
    EXPECT_EQ(bearerAuthHeader(session), "Authorization: Bearer abc.DEF-123_~+/=\r\n");
    // A line break, a space, a tab or a non-ASCII letter makes the whole header empty; the token
    // is not cut or escaped.
    for (const auto* unsafe : { "abc\r\nX-Injected: 1", "a b", "tab\there", "caf\xc3\xa9" })
    {
        // Decoding as UTF-8 turns the last two bytes of the fourth token into one accented letter.
        session.token = juce::String::fromUTF8(unsafe);
        EXPECT_EQ(bearerAuthHeader(session), "") << unsafe;
    }
}
