/*
 * Drives the sign-in panel against an HTTP server on this machine, so the requests, replies and
 * session changes are real but stay local. A test sets a reply route, fills in the fields, calls
 * submit and then dispatches messages until the panel is no longer busy; only then are the status,
 * token and visibility final. The session holds the token, and the panel shows or hides itself
 * according to it. The remaining tests cover the sign-up link, the choice of web origin and the
 * panel's geometry.
 */
#include "account/account-service.h"
#include "account/sign-in-reply.h"
#include "account/message-loop.h"
#include "account-ui/login-overlay.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr const char* kLoginPath = "/v1/auth/login";

loopback::Reply json(int status, std::string body)
{
    return { status, { { "Content-Type", "application/json" } }, std::move(body), true };
}

// An overlay over a session that signs in at a loopback account server.
struct OverlayRig
{
    // The order of these members matters: the session needs the server's address, and the overlay
    // needs the session and the pool. Destruction runs in reverse, so the overlay goes before the
    // objects it was given.
    loopback::HttpServer server;
    AccountManager session { juce::String(server.baseUrl()) };
    juce::ThreadPool pool { 1 };
    std::unique_ptr<LoginOverlay> overlay = std::make_unique<LoginOverlay>(session, pool);
    juce::StringArray opened;

    OverlayRig()
    {
        overlay->setBounds(0, 0, 1000, 700);
        // Records links instead of opening a browser. The lambda holds this, so a rig must stay
        // where it was built.
        overlay->linkOpener = [this](const juce::String& link)
        {
            opened.add(link);
            return true;
        };
    }

    // Searches the overlay's direct children only, so a control moved into a nested component
    // would no longer be found by its ID.
    juce::Component& part(const char* id) const
    {
        auto* found = overlay->findChildWithID(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    juce::TextEditor& field(const char* id) const { return dynamic_cast<juce::TextEditor&>(part(id)); }
    juce::String status() const { return dynamic_cast<juce::Label&>(part("status")).getText(); }

    void type(const juce::String& email, const juce::String& password)
    {
        field("email").setText(email);
        field("password").setText(password);
    }

    bool finishSignIn()
    {
        // The lambda reads the overlay, so this cannot be used once a test has destroyed it.
        return accounttests::dispatchUntil([this] { return !overlay->isBusy(); });
    }
};

const juce::String kSigningIn = juce::String::fromUTF8("Signing in\xe2\x80\xa6");
} // namespace

TEST(LoginOverlay, showsItselfExactlyWhileNobodyIsSignedIn)
{
    OverlayRig rig;
    EXPECT_TRUE(rig.overlay->isVisible());
    rig.session.token = "held";
    // Built after the token is set, because this checks the visibility that the constructor
    // chooses.
    LoginOverlay signedIn(rig.session, rig.pool);
    EXPECT_FALSE(signedIn.isVisible());
}

TEST(LoginOverlay, anEmptyOrBlankFieldAsksForBothWithoutARequest)
{
    OverlayRig rig;
    // The first row has an email of spaces only, which counts as empty; the others lack the
    // password or both. The request count after the loop shows that none of the three reached the
    // server.
    const std::pair<const char*, const char*> rows[] = { { "   ", "secret" }, { "me@example.test", "" }, { "", "" } };
    for (const auto& [email, password] : rows)
    {
        rig.type(email, password);
        rig.overlay->submit();
        EXPECT_EQ(rig.status(), "Enter email and password") << email;
        EXPECT_FALSE(rig.overlay->isBusy());
    }
    EXPECT_EQ(rig.server.requestCount(), 0u);
}

TEST(LoginOverlay, aSecondClickWhileBusyDoesNothingAndTheFirstSignsIn)
{
    OverlayRig rig;
    rig.server.route("POST", kLoginPath, json(200, R"({"token":"tok-1","account":{"id":"u1","email":"me@example.test"}})"));
    // The spaces are deliberate: the email is sent trimmed, but the password must arrive
    // unchanged, since spaces may belong to it.
    rig.type(" me@example.test ", " pass word ");

    rig.overlay->submit();
    EXPECT_TRUE(rig.overlay->isBusy());
    EXPECT_EQ(rig.status(), kSigningIn);
    EXPECT_FALSE(rig.part("signIn").isEnabled());
    EXPECT_FALSE(rig.part("createAccount").isEnabled());
    // Both buttons are disabled by now, but submit is called directly, so the busy state itself
    // has to stop a second request.
    rig.overlay->submit();
    ASSERT_TRUE(rig.finishSignIn());

    // An assertion that ends the test, because front() below needs at least one recorded request.
    ASSERT_EQ(rig.server.requestCount(), 1u);
    const auto body = juce::JSON::parse(juce::String(rig.server.requests().front().body));
    EXPECT_EQ(body.getProperty("email", {}).toString(), "me@example.test");
    EXPECT_EQ(body.getProperty("password", {}).toString(), " pass word ");
    EXPECT_EQ(rig.status(), "Welcome, me@example.test");
    EXPECT_EQ(rig.session.token, "tok-1");
    EXPECT_FALSE(rig.overlay->isVisible());
    EXPECT_TRUE(rig.field("password").isEmpty());
}

TEST(LoginOverlay, aFailedSignInShowsTheReasonKeepsTheAddressAndClearsThePassword)
{
    OverlayRig rig;
    // The text in the reply's error field is what the status line must show, word for word.
    rig.server.route("POST", kLoginPath, json(401, R"({"error":"Wrong email or password"})"));
    rig.type("me@example.test", "wrong");

    rig.overlay->submit();
    ASSERT_TRUE(rig.finishSignIn());
    EXPECT_EQ(rig.status(), "Wrong email or password");
    EXPECT_TRUE(rig.part("signIn").isEnabled());
    EXPECT_TRUE(rig.part("createAccount").isEnabled());
    EXPECT_EQ(rig.field("email").getText(), "me@example.test");
    EXPECT_TRUE(rig.field("password").isEmpty());
    EXPECT_TRUE(rig.overlay->isVisible());
    EXPECT_TRUE(rig.session.token.isEmpty());
}

TEST(LoginOverlay, signingOutShowsThePanelAgainWithAnEmptyPassword)
{
    OverlayRig rig;
    rig.session.token = "held";
    rig.overlay->updateForSession();
    EXPECT_FALSE(rig.overlay->isVisible());
    // Filled in while the panel is hidden, so the empty field at the end can only come from the
    // update after signing out.
    rig.field("password").setText("left behind");

    // Connected only now, so the hiding above came from the direct call and the showing below
    // comes from the session's own notification.
    rig.session.onChange = [&rig] { rig.overlay->updateForSession(); };
    rig.session.signOut();
    EXPECT_TRUE(rig.overlay->isVisible());
    EXPECT_TRUE(rig.field("password").isEmpty());
}

TEST(LoginOverlay, aSignInThatEndsAfterThePanelIsGoneIsDropped)
{
    OverlayRig rig;
    rig.server.route("POST", kLoginPath, json(200, R"({"token":"tok-2","account":{"email":"late@example.test"}})"));
    rig.type("late@example.test", "pw");
    rig.overlay->submit();
    // Destroys the panel while its request may still be running. Only the panel's part of the
    // result is dropped: the session outlives it and still receives the token, which is why the
    // wait below watches the token.
    rig.overlay.reset();
    ASSERT_TRUE(accounttests::dispatchUntil([&rig] { return rig.session.token.isNotEmpty(); }));
    EXPECT_EQ(rig.session.token, "tok-2");
}

TEST(LoginOverlay, bothSignUpButtonsOpenTheSignUpPageOfTheLocalAccountService)
{
    OverlayRig rig;
    for (const auto* id : { "createAccount", "webSignUp" })
        dynamic_cast<juce::Button&>(rig.part(id)).onClick();
    // The rig's server is on this machine, so the sign-up page is expected at its own address and
    // not at the default web origin.
    const juce::String page = juce::String(rig.server.baseUrl()) + "/signup";
    EXPECT_EQ(rig.opened, juce::StringArray(page, page));
}

TEST(AccountWebOrigin, followsAnAccountServiceOnThisMachineAndIsTheMakersSiteOtherwise)
{
    // A loopback service is its own web origin, port included. The fourth row has a host that
    // merely begins with the loopback address, and the last adds a path and query to a loopback
    // address; both fall back to the default.
    const std::pair<const char*, const char*> cases[] = {
        { "http://127.0.0.1:8123", "http://127.0.0.1:8123" },
        { "http://localhost:9000", "http://localhost:9000" },
        { "https://api.veltortromz.com", accountservice::kDefaultWebOrigin },
        { "https://127.0.0.1.example.test", accountservice::kDefaultWebOrigin },
        { "http://127.0.0.1:8123/?x", accountservice::kDefaultWebOrigin },
    };
    for (const auto& [service, origin] : cases)
        EXPECT_EQ(accountWebOrigin(service), origin) << service;
    EXPECT_TRUE(juce::String(accountservice::kDefaultWebOrigin).startsWith("https://"));
}

TEST(SignInPanelLayout, theStatusLineGetsItsFullHeightInsideThePanelAndEveryMessageFits)
{
    // The last window is exactly as wide as the panel, 420 pixels, so it leaves no margin at the
    // sides.
    const std::pair<int, int> windows[] = { { 1000, 700 }, { 1440, 900 }, { 420, 402 } };
    for (const auto& [width, height] : windows)
    {
        SCOPED_TRACE(width);
        const auto layout = signInPanelLayout(width, height);
        EXPECT_EQ(layout.panel.getWidth(), 420);
        // The width of 372 is the panel's 420 less 24 on each side.
        EXPECT_EQ(layout.signInButton, juce::Rectangle<int>(layout.panel.getX() + 24, layout.panel.getY() + 230, 372, 38));
        EXPECT_EQ(layout.createAccountButton.getHeight(), 34);
        EXPECT_EQ(layout.webSignUpButton.getHeight(), 30);
        EXPECT_EQ(layout.statusLine.getHeight(), 24);
        EXPECT_EQ(layout.statusLine.getY(), layout.webSignUpButton.getBottom() + 8);
        EXPECT_LE(layout.statusLine.getBottom(), layout.panel.getBottom() - 24);
    }

    // One window size is enough for the text check, since the panel was 420 wide in all three
    // above.
    const auto layout = signInPanelLayout(1000, 700);
    const auto font = signInStatusFont();
    EXPECT_LE(font.getHeight(), static_cast<float>(layout.statusLine.getHeight() - 2));
    // The label keeps 5 pixels on either side of its text.
    const float room = static_cast<float>(layout.statusLine.getWidth() - 10);
    // The welcome text grows with the address, so a long one is measured along with the fixed
    // messages. A new status message belongs in this list.
    for (const juce::String& message : { juce::String(LoginOverlay::kEnterBoth), kSigningIn,
                                        juce::String(signin::kUnreachable), juce::String(signin::kInvalidReply),
                                        juce::String(signin::kMissingToken), juce::String(signin::kAddressRefused),
                                        juce::String(LoginOverlay::kWelcome) + "someone.with.a.long.name@example.test" })
        EXPECT_LE(font.getStringWidthFloat(message), room) << message;
}
