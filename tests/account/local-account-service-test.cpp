#include "account/account-manager.h"
#include "common/paths.h"

#include "message-loop.h"
#include "support/local-account-service.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The studio's own local account service, started from the source tree as the run command
// starts it: accounts made at the first sign-in, passwords checked, never stored, and every
// hostile request answered with a clear error while the service keeps serving.
namespace
{
constexpr const char* kLoginPath = "/v1/auth/login";

juce::File accountsFile()
{
    return paths::applicationSupportFolder().getChildFile("LocalAccounts");
}

std::string signInBody(const std::string& email, const std::string& password)
{
    return "{\"email\": \"" + email + "\", \"password\": \"" + password + "\"}";
}

juce::var parsed(const localaccounts::Reply& reply)
{
    return juce::JSON::parse(juce::String::fromUTF8(reply.body.c_str()));
}

juce::String errorOf(const localaccounts::Reply& reply)
{
    return parsed(reply).getProperty("error", {}).toString();
}

struct ServiceRig : ::testing::Test
{
    void SetUp() override
    {
        accountsFile().deleteFile();
        ASSERT_TRUE(service.isListening()) << "the local account service did not start";
    }

    localaccounts::Reply signIn(const std::string& email, const std::string& password)
    {
        return localaccounts::post(service.port, kLoginPath, signInBody(email, password));
    }

    localaccounts::Service service { juce::File(VELTOR_SOURCE_TREE) };
};

TEST_F(ServiceRig, theFirstSignInCreatesTheAccountAndLaterOnesCheckThePassword)
{
    const auto first = signIn("Producer@Example.test", "studio pass");
    ASSERT_EQ(first.status, 200) << first.body;
    const auto account = parsed(first)["account"];
    const auto token = parsed(first)["token"].toString();
    EXPECT_GE(token.length(), 22) << "a token of at least 128 random bits";
    EXPECT_TRUE(account["id"].toString().isNotEmpty());
    EXPECT_EQ(account["email"].toString(), "Producer@Example.test");
    EXPECT_EQ(account["name"].toString(), "Producer");

    const auto again = signIn("producer@example.test", "studio pass");
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(parsed(again)["account"]["id"], account["id"]);
    EXPECT_NE(parsed(again)["token"].toString(), token);

    const auto wrong = signIn("producer@example.test", "studio pasS");
    EXPECT_EQ(errorOf(wrong), "Wrong e-mail or password.");
    EXPECT_EQ(parsed(wrong)["token"], juce::var());
}

TEST_F(ServiceRig, theAccountsFileIsTheUsersAloneAndHoldsNoPassword)
{
    ASSERT_EQ(signIn("a@example.test", "correct horse battery").status, 200);
    ASSERT_EQ(signIn("b@example.test", "correct horse battery").status, 200);
    struct stat facts {};
    ASSERT_EQ(::stat(accountsFile().getFullPathName().toRawUTF8(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    const auto text = accountsFile().loadFileAsString();
    EXPECT_FALSE(text.contains("correct horse battery"));
    EXPECT_FALSE(text.contains(juce::Base64::toBase64("correct horse battery")));
    const auto stored = juce::JSON::parse(text)["accounts"];
    ASSERT_EQ(stored.size(), 2);
    // Salted: one password gives two different hashes.
    EXPECT_NE(stored[0]["hash"], stored[1]["hash"]);
    EXPECT_NE(stored[0]["salt"], stored[1]["salt"]);
}

TEST_F(ServiceRig, aShortPasswordGetsAClearErrorAndMakesNoAccount)
{
    const auto reply = signIn("new@example.test", "seven77");
    EXPECT_EQ(errorOf(reply), "Choose a password of at least 8 characters.");
    EXPECT_FALSE(accountsFile().existsAsFile());
    EXPECT_EQ(signIn("new@example.test", "eight888").status, 200);
}

TEST_F(ServiceRig, hostileRequestsGetAClearErrorAndTheServiceKeepsServing)
{
    const int port = service.port;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string huge(70 * 1024, '{');
    const struct
    {
        const char* what;
        localaccounts::Reply reply;
        int status;
        const char* error;
    } cases[] = {
        { "a body over 64 KiB", localaccounts::post(port, kLoginPath, huge), 413, "Request too large." },
        { "a huge declared length", localaccounts::sendRaw(port, "POST /v1/auth/login HTTP/1.1\r\n" + host
                                                                       + "Content-Length: 99999999999\r\n\r\n{}"),
          413, "Request too large." },
        { "malformed JSON", localaccounts::post(port, kLoginPath, "{\"email\": "), 400, nullptr },
        { "deeply nested JSON", localaccounts::post(port, kLoginPath, std::string(60000, '[')), 400, nullptr },
        { "an array", localaccounts::post(port, kLoginPath, "[1, 2]"), 400, nullptr },
        { "a number for the password", localaccounts::post(port, kLoginPath, R"({"email": "a@b.test", "password": 12345678})"),
          400, nullptr },
        { "bytes that are not UTF-8", localaccounts::post(port, kLoginPath, "{\"email\": \"\xff\xfe\"}"), 400, nullptr },
        { "no e-mail address", localaccounts::post(port, kLoginPath, R"({"email": "nobody", "password": "12345678"})"),
          400, "Enter a valid e-mail address." },
        { "another route", localaccounts::post(port, "/v1/admin", "{}"), 404, "Not found." },
        { "a read of the sign-in", localaccounts::get(port, kLoginPath), 405, nullptr },
        { "no length", localaccounts::sendRaw(port, "POST /v1/auth/login HTTP/1.1\r\n" + host + "\r\n"), 411, nullptr },
        { "a length in other digits", localaccounts::sendRaw(port, "POST /v1/auth/login HTTP/1.1\r\n" + host
                                                                       + "Content-Length: \xb2\r\n\r\n{}"),
          411, nullptr },
        { "a password that is not text", localaccounts::post(port, kLoginPath, R"({"email": "s@b.test", "password": "\ud800 lone half"})"),
          400, "The e-mail address or password holds a character that is not text." },
        { "a sign-in sent as plain text", localaccounts::post(port, kLoginPath, signInBody("t@b.test", "plain text body"), "text/plain"),
          415, "Send the sign-in as application/json." },
        { "another host name", localaccounts::sendRaw(port, "GET /signup HTTP/1.1\r\nHost: attacker.example\r\n\r\n"),
          421, nullptr },
        { "a broken request line", localaccounts::sendRaw(port, "GET /signup FTP/9\r\n\r\n"), 400, nullptr },
        { "an unknown method", localaccounts::sendRaw(port, "BREW /signup HTTP/1.1\r\n" + host + "\r\n"), 501, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reply.status, c.status) << c.reply.body;
        EXPECT_TRUE(errorOf(c.reply).isNotEmpty()) << c.reply.body;
        if (c.error != nullptr)
        {
            EXPECT_EQ(errorOf(c.reply), c.error);
        }
    }
    // A peer that connects and says nothing, or hangs up half-way, holds nothing up.
    juce::StreamingSocket silent, halfWay;
    ASSERT_TRUE(silent.connect("127.0.0.1", port, 5000));
    ASSERT_TRUE(halfWay.connect("127.0.0.1", port, 5000));
    const std::string half = "POST /v1/auth/login HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\n{\"em";
    ASSERT_EQ(halfWay.write(half.data(), (int) half.size()), (int) half.size());
    halfWay.close();
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(signIn("still@example.test", "serving fine").status, 200);
    EXPECT_FALSE(accountsFile().loadFileAsString().contains("12345678"));
}

TEST_F(ServiceRig, anotherSitesPagesCannotMakeOrSignInToAnAccount)
{
    const int port = service.port;
    const auto formFrom = [port](const std::string& origin)
    {
        const std::string body = "email=victim%40example.test&password=chosen+by+them";
        return localaccounts::sendRaw(port, "POST /signup HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                                                + "\r\nOrigin: " + origin
                                                + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                                + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    for (const char* origin : { "https://attacker.example", "null", "http://127.0.0.1:1", "http://127.0.0.1.attacker.example" })
    {
        SCOPED_TRACE(origin);
        const auto refused = formFrom(origin);
        EXPECT_EQ(refused.status, 403) << refused.body;
        EXPECT_EQ(errorOf(refused), "This service answers only its own page and the studio.");
    }
    const std::string loginBody = signInBody("victim@example.test", "chosen by them");
    const auto crossSiteLogin = localaccounts::sendRaw(
        port, "POST /v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                  + "\r\nOrigin: https://attacker.example\r\nContent-Type: application/json\r\nContent-Length: "
                  + std::to_string(loginBody.size()) + "\r\n\r\n" + loginBody);
    EXPECT_EQ(crossSiteLogin.status, 403) << crossSiteLogin.body;
    EXPECT_FALSE(accountsFile().existsAsFile()) << "no account made for another site";

    // The service's own page still signs up, whichever loopback name the browser used.
    EXPECT_EQ(formFrom("http://localhost:" + std::to_string(port)).status, 200);
    EXPECT_EQ(signIn("victim@example.test", "chosen by them").status, 200);
}

TEST_F(ServiceRig, twoCopiesOfTheServiceNeverLoseAnAccount)
{
    // The test stands in for a second copy of the service, in the middle of rewriting the
    // accounts file under the lock beside it.
    const auto lockFile = accountsFile().getSiblingFile("LocalAccounts.lock");
    ASSERT_TRUE(accountsFile().getParentDirectory().createDirectory());
    const int lock = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    struct stat facts {};
    ASSERT_EQ(::fstat(lock, &facts), 0);
    const auto someoneWaitsForTheLock = [&facts]
    {
        const auto locks = juce::File("/proc/locks").loadFileAsString();
        for (const auto& line : juce::StringArray::fromLines(locks))
            if (line.contains("->") && line.contains(":" + juce::String((juce::int64) facts.st_ino) + " "))
                return true;
        return false;
    };

    std::optional<localaccounts::Reply> reply;
    std::atomic<bool> answered { false };
    std::thread signingIn([&] {
        reply = signIn("mine@example.test", "my own password");
        answered = true;
    });
    const bool waited = accounttests::dispatchUntil([&] { return answered.load() || someoneWaitsForTheLock(); });
    EXPECT_TRUE(waited);
    EXPECT_FALSE(answered.load()) << "the service wrote the accounts file without the lock";
    EXPECT_TRUE(accountsFile().replaceWithText(R"({"version": 1, "accounts": [{"id": "local-other", "email": "other@example.test",
        "name": "other", "kdf": "scrypt", "salt": "00", "hash": "00"}]})"));
    ::flock(lock, LOCK_UN);
    ::close(lock);
    signingIn.join();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200) << reply->body;
    const auto stored = juce::JSON::parse(accountsFile().loadFileAsString())["accounts"];
    ASSERT_EQ(stored.size(), 2) << accountsFile().loadFileAsString();
    EXPECT_EQ(stored[0]["email"].toString(), "other@example.test");
    EXPECT_EQ(stored[1]["email"].toString(), "mine@example.test");
}

TEST_F(ServiceRig, theSignUpPageMakesAnAccountTheStudioSignsInWith)
{
    const auto page = localaccounts::get(service.port, "/signup");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<form method=\"post\" action=\"/signup\">"), std::string::npos);

    const auto made = localaccounts::post(service.port, "/signup",
                                          "email=web%40example.test&name=%3Cb%3EBeat+Maker&password=long+enough",
                                          "application/x-www-form-urlencoded");
    EXPECT_EQ(made.status, 200) << made.body;
    EXPECT_NE(made.body.find("web@example.test is ready"), std::string::npos);
    EXPECT_EQ(made.body.find("<b>Beat"), std::string::npos) << "the name is shown escaped";

    const auto twice = localaccounts::post(service.port, "/signup", "email=web%40example.test&password=other+password",
                                           "application/x-www-form-urlencoded");
    EXPECT_EQ(twice.status, 400);
    EXPECT_NE(twice.body.find("already exists"), std::string::npos);
    const auto shortOne = localaccounts::post(service.port, "/signup", "email=s%40example.test&password=short",
                                              "application/x-www-form-urlencoded");
    EXPECT_NE(shortOne.body.find("at least 8 characters"), std::string::npos);

    // The studio's own sign-in reaches the account made on the page.
    AccountManager session { juce::String(service.baseUrl()) };
    juce::ThreadPool pool { 1 };
    std::optional<AccountManager::AuthResult> result;
    session.loginAsync(pool, " web@example.test ", "long enough",
                       [&](const AccountManager::AuthResult& delivered) { result = delivered; });
    ASSERT_TRUE(accounttests::dispatchUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok) << result->message;
    EXPECT_EQ(result->name, "<b>Beat Maker");
    EXPECT_EQ(session.email, "web@example.test");

    result.reset();
    session.loginAsync(pool, "web@example.test", "wrong one!", [&](const AccountManager::AuthResult& delivered) { result = delivered; });
    ASSERT_TRUE(accounttests::dispatchUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->message, "Wrong e-mail or password.");
}
} // namespace
