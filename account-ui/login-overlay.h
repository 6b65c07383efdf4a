#pragma once

#include "account/account-manager.h"
#include "account-ui/web-links.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel through which the user signs in. It lies over the whole window while the session
// holds no token; accounts are made on the maker's web site, which two buttons open. The
// password leaves the field as soon as a sign-in finishes or the session ends, so it never
// waits on screen for the next person at the desk.
class LoginOverlay : public juce::Component
{
public:
    static constexpr const char* kSignUpPath = "/signup";
    static constexpr const char* kEnterBoth = "Enter email and password";
    static constexpr const char* kWelcome = "Welcome, ";

    LoginOverlay(AccountManager& session, juce::ThreadPool& pool);
    ~LoginOverlay() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Opens the account web site (accountWebOrigin) + path in the browser. */
    void openAccountWebPage(const juce::String& path);

    /** The sign-in button's action: ignored while a sign-in runs; otherwise checks both fields
        and starts the sign-in on the pool. */
    void submit();

    /** Shown exactly while the session holds no token (the window calls this from its account
        hook, e.g. after a sign-out). */
    void updateForSession();

    bool isBusy() const { return busy; }

    /** How links reach the browser; tests replace it. */
    LinkOpener linkOpener = defaultBrowser();

private:
    void visibilityChanged() override;
    void addField(juce::Label& label, juce::TextEditor& field, const juce::String& text, const juce::String& id);
    void completed(const AccountManager::AuthResult& result);
    void setButtonsEnabled(bool enabled);

    AccountManager& session;
    juce::ThreadPool& pool;

    juce::Label title;
    juce::Label subtitle;
    juce::Label emailLabel;
    juce::TextEditor emailField;
    juce::Label passwordLabel;
    juce::TextEditor passwordField;
    juce::TextButton signInButton { "SIGN IN" };
    juce::TextButton createAccountButton { "CREATE ACCOUNT" };
    juce::TextButton webSignUpButton { "Sign up on web" };
    juce::Label statusLine;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoginOverlay)
};

/** Where the panel and its parts lie in an overlay of the given size. The panel is tall enough
    for every part at its full height, the status line's 24 pixels included. */
struct SignInPanelLayout
{
    juce::Rectangle<int> panel;
    juce::Rectangle<int> title;
    juce::Rectangle<int> subtitle;
    juce::Rectangle<int> emailLabel;
    juce::Rectangle<int> emailField;
    juce::Rectangle<int> passwordLabel;
    juce::Rectangle<int> passwordField;
    juce::Rectangle<int> signInButton;
    juce::Rectangle<int> createAccountButton;
    juce::Rectangle<int> webSignUpButton;
    juce::Rectangle<int> statusLine;
};
SignInPanelLayout signInPanelLayout(int width, int height);

/** The status line's font (regular 12). */
juce::Font signInStatusFont();
