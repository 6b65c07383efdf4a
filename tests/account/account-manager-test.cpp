/*
 * Drives sign-in and sign-out against a loopback HTTP server and checks the request sent, the
 * session fields afterwards and the messages given. A sign-in runs its request on a thread pool
 * and posts the result to the message thread, so a test must pump the message loop before it can
 * see an outcome. The SignIn helper wraps that wait and counts change notices. Other tests cover
 * refused addresses, secrets left in logs or files, and a session destroyed while its request is
 * under way.
 */
#include "account/account-manager.h"
#include "account/account-service.h"
#include "common/paths.h"
#include "message-loop.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
constexpr const char* kLoginPath = "/v1/auth/login";

loopback::Reply json(int status, std::string body)
{
    return { status, { { "Content-Type", "application/json" } }, std::move(body), true };
}

// Keeps every message the framework's logger is handed during one test.
class CapturingLogger final : public juce::Logger
{
public:
    // The framework keeps a bare pointer to the current logger, so the destructor must take it
    // back before this object goes away. It sets none instead of restoring an earlier logger.
    CapturingLogger() { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(nullptr); }
    juce::StringArray lines;

private:
    void logMessage(const juce::String& message) override { lines.add(message); }
};

// Turns the asynchronous sign-in into a blocking call for the tests, and may be used for several
// sign-ins in a row.
struct SignIn
{
    juce::ThreadPool pool { 1 };
    std::optional<AccountManager::AuthResult> delivered;
    // Adds up over all runs of this object, so a test can check that a whole series of sign-ins
    // caused no change.
    int changes = 0;

    // The session's onChange still points at this object after the call returns, so the session
    // must not report a change once this object is gone.
    AccountManager::AuthResult run(AccountManager& session, const juce::String& email, const juce::String& password)
    {
        // Without the reset, a second run would see the first run's result and return before its
        // own had arrived.
        delivered.reset();
        session.onChange = [this] { ++changes; };
        session.loginAsync(pool, email, password, [this](const AccountManager::AuthResult& result) { delivered = result; });
        EXPECT_TRUE(accounttests::dispatchUntil([this] { return delivered.has_value(); }));
        // If the wait ended without a result, the failure is already recorded and a default result
        // is returned instead of reading an empty optional.
        return delivered.value_or(AccountManager::AuthResult {});
    }
};

// Searches subfolders too and reads each file as text. Hidden files are included, since the search
// flags do not leave them out.
bool anyFileUnderHolds(const juce::File& folder, const juce::String& text)
{
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        if (entry.getFile().loadFileAsString().contains(text))
            return true;
    return false;
}
} // namespace

TEST(AccountManager, signsInWithOnePostOfTheAddressAndPasswordToTheLoginPath)
{
    loopback::HttpServer server;
    server.route("POST", kLoginPath, json(200, R"({"token":"tok-1","account":{"id":"u1","email":"me@example.test"}})"));
    // The two extra slashes must be dropped when the login path is appended, or the request target
    // checked below would not match. The variable is set before the session is built because the
    // default constructor takes its address from it.
    const accounttests::ScopedVariable variable(accountservice::kApiBaseUrlVariable, server.baseUrl() + "//");

    AccountManager session;
    SignIn signIn;
    // The spaces around the address must be trimmed, while the space inside the password has to
    // reach the server unchanged.
    const auto result = signIn.run(session, " me@example.test ", "secret pw");

    // Stops the test when there is no request, since front() on an empty list is undefined.
    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kLoginPath);
    EXPECT_EQ(request.header("User-Agent"), "VELTORTromz/2.0 (account)");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const auto body = juce::JSON::parse(juce::String(request.body));
    EXPECT_EQ(body.getProperty("email", {}).toString(), "me@example.test");
    EXPECT_EQ(body.getProperty("password", {}).toString(), "secret pw");
    ASSERT_NE(body.getDynamicObject(), nullptr);
    // Exactly two properties means that nothing besides the address and password is sent along.
    EXPECT_EQ(body.getDynamicObject()->getProperties().size(), 2);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Signed in");
    EXPECT_EQ(session.token, "tok-1");
    EXPECT_EQ(session.userId, "u1");
    EXPECT_EQ(session.email, "me@example.test");
    // The reply holds no name, so the address takes its place.
    EXPECT_EQ(session.name, "me@example.test");
    EXPECT_GT(session.signedInAtMs, 0);
    EXPECT_EQ(signIn.changes, 1);
    EXPECT_EQ(bearerAuthHeader(session), "Authorization: Bearer tok-1\r\n");
}

TEST(AccountManager, theResultArrivesOnTheMessageThread)
{
    loopback::HttpServer server;
    server.route("POST", kLoginPath, json(200, R"({"token":"t"})"));
    AccountManager session(juce::String(server.baseUrl()));
    juce::ThreadPool pool(1);
    bool onMessageThread = false;
    bool done = false;
    session.loginAsync(pool, "a@b.test", "pw",
                       [&](const AccountManager::AuthResult&)
                       {
                           onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                           done = true;
                       });
    // The delivery waits in the message queue, and this thread has not dispatched anything yet.
    // The flag must therefore still be false, however fast the server answered.
    EXPECT_FALSE(done);
    ASSERT_TRUE(accounttests::dispatchUntil([&] { return done; }));
    EXPECT_TRUE(onMessageThread);
}

TEST(AccountManager, aFailedSignInGivesTheServiceMessageAndLeavesTheSessionAsItWas)
{
    loopback::HttpServer server;
    AccountManager session(juce::String(server.baseUrl()));
    // Filled in by hand so that each failing reply has something it could wrongly overwrite.
    session.token = "kept";
    session.email = "kept@example.test";
    SignIn signIn;

    // An error text in the reply is passed on as the message. A token is not accepted with status
    // 403, nor when it holds a line break, which would start a new header line once it is put into
    // the Authorization header. The backslashes are JSON escapes here, so the line break appears
    // when the body is parsed. An empty body counts as an unreachable server, even with status
    // 200.
    const struct
    {
        loopback::Reply reply;
        const char* message;
    } cases[] = {
        { json(401, R"({"error":"Bad credentials"})"), "Bad credentials" },
        { json(200, R"({"token":"","account":{"id":"x","email":"x@example.test"}})"), "Missing session token" },
        { json(403, R"({"token":"stolen","account":{"email":"x@example.test"}})"), "Invalid server response" },
        { json(200, R"({"token":"a\r\nX-Injected: 1"})"), "Invalid server response" },
        { json(200, "not json"), "Invalid server response" },
        { json(200, ""), "Could not reach VELTOR account server" },
    };
    for (const auto& c : cases)
    {
        // Replaces the reply for the same path, so one server and one session serve all rows.
        server.route("POST", kLoginPath, c.reply);
        const auto result = signIn.run(session, "x@example.test", "pw");
        EXPECT_FALSE(result.ok) << c.reply.body;
        EXPECT_EQ(result.message, c.message) << c.reply.body;
        EXPECT_EQ(session.token, "kept");
        EXPECT_EQ(session.email, "kept@example.test");
    }
    EXPECT_EQ(signIn.changes, 0);
}

TEST(AccountManager, anUnreachableServerIsReported)
{
    AccountManager session(sandbox::kClosedLoopbackUrl);
    SignIn signIn;
    EXPECT_EQ(signIn.run(session, "a@b.test", "pw").message, "Could not reach VELTOR account server");
}

TEST(AccountManager, onlyAnHttpsAddressWithAHostAndNothingElseIsSentThePassword)
{
    loopback::HttpServer server;
    // The server would accept the sign-in, so a request that slipped through would show both in
    // the result and in the count at the end.
    server.route("POST", kLoginPath, json(200, R"({"token":"t"})"));
    const auto port = std::to_string(server.port());
    // Several rows point at the running server and differ from a usable loopback address in one
    // thing: the scheme, user details, a query or a fragment. A blank address gets the same
    // message as the others.
    for (const auto& base : { std::string("http://accounts.example.test"), std::string("https://"), "ftp://127.0.0.1:" + port,
                              "http://user:pw@127.0.0.1:" + port, "http://127.0.0.1:" + port + "/api?x=1",
                              "http://127.0.0.1:" + port + "/api#frag", std::string("   ") })
    {
        AccountManager session { juce::String(base) };
        SignIn signIn;
        const auto result = signIn.run(session, "a@b.test", "pw");
        EXPECT_FALSE(result.ok) << base;
        EXPECT_EQ(result.message, "The VELTOR account server address must use https") << base;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(AccountManager, theSameTokenAgainChangesTheSessionOnlyWhenTheAddressChanged)
{
    loopback::HttpServer server;
    AccountManager session(juce::String(server.baseUrl()));
    SignIn signIn;

    server.route("POST", kLoginPath, json(200, R"({"token":"same","account":{"email":"a@b.test","name":"A"}})"));
    signIn.run(session, "a@b.test", "pw");
    EXPECT_EQ(signIn.changes, 1);
    // Same token and address, new name: the name is stored, but onChange is not called.
    server.route("POST", kLoginPath, json(200, R"({"token":"same","account":{"email":"a@b.test","name":"Renamed"}})"));
    signIn.run(session, "a@b.test", "pw");
    EXPECT_EQ(signIn.changes, 1);
    EXPECT_EQ(session.name, "Renamed");
    // The token is the same but the address differs, which counts as a change and takes the total
    // from 1 to 2.
    server.route("POST", kLoginPath, json(200, R"({"token":"same","account":{"email":"new@b.test"}})"));
    signIn.run(session, "new@b.test", "pw");
    EXPECT_EQ(signIn.changes, 2);
    // Now the address stays and the token differs, which counts as well.
    server.route("POST", kLoginPath, json(200, R"({"token":"other","account":{"email":"new@b.test"}})"));
    signIn.run(session, "new@b.test", "pw");
    EXPECT_EQ(signIn.changes, 3);
}

TEST(AccountManager, thePasswordAndTokenAreNeitherKeptNorLoggedNorWritten)
{
    loopback::HttpServer server;
    // The password and token are distinctive strings, so finding one in a log line or file can
    // hardly be chance.
    const juce::String password = "pw-7f3c9a-unique";
    const juce::String token = "tok-51d2e8-unique";
    server.route("POST", kLoginPath,
                 json(200, R"({"token":")" + token.toStdString() + R"(","account":{"id":"u","email":"a@b.test"}})"));
    // Declared before the session, so it is still the current logger while the session is
    // destroyed.
    CapturingLogger logger;
    AccountManager session(juce::String(server.baseUrl()));
    SignIn signIn;
    const auto result = signIn.run(session, "a@b.test", password);
    // The searches below would prove little after a failed sign-in, so the test stops here in that
    // case.
    ASSERT_TRUE(result.ok);
    // Signing out first brings its own log lines and file handling into the search.
    session.signOut();

    for (const auto& field : { result.message, result.userId, result.email, result.name, session.token,
                               session.userId, session.email, session.name, session.apiBaseUrl })
        EXPECT_FALSE(field.contains(password));
    for (const auto& line : logger.lines)
    {
        EXPECT_FALSE(line.contains(password)) << line;
        EXPECT_FALSE(line.contains(token)) << line;
    }
    EXPECT_FALSE(anyFileUnderHolds(sandbox::root(), password));
    EXPECT_FALSE(anyFileUnderHolds(sandbox::root(), token));
}

TEST(AccountManager, signingOutClearsTheSessionRemovesALeftoverSessionFileAndTellsTheOwner)
{
    AccountManager session("https://accounts.example.test");
    int changes = 0;
    session.onChange = [&] { ++changes; };
    session.token = "t";
    session.userId = "u";
    session.email = "e@x.test";
    session.name = "N";
    session.signedInAtMs = 5;

    const auto leftover = paths::studioDocumentsFolder().getChildFile("session.json");
    // The first sign-out finds no folder at all and must create it. The second finds the folder
    // with a leftover file and must delete that file.
    leftover.getParentDirectory().deleteRecursively();
    session.signOut();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(leftover.getParentDirectory().isDirectory());

    ASSERT_TRUE(leftover.replaceWithText("{}"));
    session.signOut();
    // The session was already empty, yet the second sign-out notifies again.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(leftover.exists());
    EXPECT_TRUE(session.token.isEmpty() && session.userId.isEmpty() && session.email.isEmpty() && session.name.isEmpty());
    EXPECT_EQ(session.signedInAtMs, 0);
}

TEST(AccountManager, aResultArrivingAfterTheSessionIsGoneIsDropped)
{
    loopback::HttpServer server;
    server.route("POST", kLoginPath, json(200, R"({"token":"t"})"));
    // Lives outside the inner block, so the job can go on after the session has been destroyed.
    juce::ThreadPool pool(1);
    bool called = false;
    {
        AccountManager session(juce::String(server.baseUrl()));
        session.loginAsync(pool, "a@b.test", "pw", [&](const AccountManager::AuthResult&) { called = true; });
        // The request has reached the server, so the job is really under way when the block ends
        // and destroys the session.
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(60)));
    }
    // The job has posted its delivery (or will): let the pool finish and the loop run it.
    pool.removeAllJobs(false, 60000);
    // The callback can run only while messages are dispatched. Without these 50 ms the test would
    // pass even if the late result were delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(called);
}
