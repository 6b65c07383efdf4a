/*
 * Builds and runs the sign-in form. One function derives the rectangles from the overlay's size,
 * and both painting and child placement use it, so the drawn panel and its controls stay together.
 * A sign-in goes from submit() through the session and its thread pool back to completed(), and
 * the busy flag is held in between so that a second one cannot start. Visibility follows the
 * session's token: it is set at the end of construction, after a successful sign-in and whenever
 * the owner calls updateForSession().
 */
#include "account-ui/login-overlay.h"

#include "account-ui/account-ui-palette.h"
#include "account/account-service.h"
#include "theme/theme-font.h"
#include "theme/theme-palette.h"

namespace
{
constexpr int kPanelWidth = 420;
constexpr int kInset = 24;
constexpr float kCornerSize = 10.0f;

// The stack below the sign-in button: each part's full height and the gap after it.
constexpr int kLowerStackTop = 276;
constexpr int kCreateAccountHeight = 34;
constexpr int kGapAfterCreateAccount = 6;
constexpr int kWebSignUpHeight = 30;
constexpr int kGapAfterWebSignUp = 8;
constexpr int kStatusLineHeight = 24;
// The panel ends one inset below the status line, so the status line gets its whole height.
constexpr int kPanelHeight = kLowerStackTop + kCreateAccountHeight + kGapAfterCreateAccount + kWebSignUpHeight
                             + kGapAfterWebSignUp + kStatusLineHeight + kInset;

// A part with a fixed place above the lower stack. The top counts from the panel's upper edge, so
// in a panel that starts at y = 149 the email field { 120, 36 } covers y = 269 to 305.
struct UpperPart
{
    int top;
    int height;
};
constexpr UpperPart kTitle { 24, 36 };
constexpr UpperPart kSubtitle { 60, 36 };
constexpr UpperPart kEmailLabel { 104, 16 };
constexpr UpperPart kEmailField { 120, 36 };
constexpr UpperPart kPasswordLabel { 164, 16 };
constexpr UpperPart kPasswordField { 180, 36 };
constexpr UpperPart kSignInButton { 230, 38 };

constexpr float kTitleFontHeight = 28.0f;
constexpr float kSubtitleFontHeight = 13.0f;
constexpr float kFieldLabelFontHeight = 11.0f;
constexpr float kFieldFontHeight = 15.0f;
constexpr float kStatusFontHeight = 12.0f;
constexpr int kFieldLeftIndent = 10;
constexpr int kFieldTopIndent = 8;
constexpr juce::juce_wchar kPasswordCharacter = 0x2022;
} // namespace

// Centres the fixed-size panel and places its parts. An overlay of 1000 x 700 gives a panel at
// (290, 149) of 420 x 402, with parts 372 wide starting at x = 314. An overlay smaller than the
// panel gives negative panel coordinates, so the panel is cut off at the edges instead of
// shrinking.
SignInPanelLayout signInPanelLayout(int width, int height)
{
    SignInPanelLayout layout;
    layout.panel = { (width - kPanelWidth) / 2, (height - kPanelHeight) / 2, kPanelWidth, kPanelHeight };
    const int left = layout.panel.getX() + kInset;
    const int partWidth = kPanelWidth - 2 * kInset;
    const int top = layout.panel.getY();
    const auto upper = [&](UpperPart part) { return juce::Rectangle<int>(left, top + part.top, partWidth, part.height); };
    layout.title = upper(kTitle);
    layout.subtitle = upper(kSubtitle);
    layout.emailLabel = upper(kEmailLabel);
    layout.emailField = upper(kEmailField);
    layout.passwordLabel = upper(kPasswordLabel);
    layout.passwordField = upper(kPasswordField);
    layout.signInButton = upper(kSignInButton);

    // The lower stack may not pass this line. With the panel at y = 149 it is 527, and the stack
    // runs from 425 through 459, 465, 495 and 503 to exactly 527, so no part is cut. Raising a
    // height or gap without also counting it in kPanelHeight would squeeze the parts at the end.
    const int innerBottom = layout.panel.getBottom() - kInset;
    int y = top + kLowerStackTop;
    // Hands out the next part of the stack and moves y past it. A part gets only the height that
    // is left, down to zero, so y never passes innerBottom.
    const auto take = [&](int wanted)
    {
        const int height = juce::jlimit(0, wanted, innerBottom - y);
        juce::Rectangle<int> part(left, y, partWidth, height);
        y += height;
        return part;
    };
    const auto skip = [&](int gap) { y += juce::jlimit(0, gap, innerBottom - y); };
    layout.createAccountButton = take(kCreateAccountHeight);
    skip(kGapAfterCreateAccount);
    layout.webSignUpButton = take(kWebSignUpHeight);
    skip(kGapAfterWebSignUp);
    layout.statusLine = take(kStatusLineHeight);
    return layout;
}

juce::Font signInStatusFont()
{
    return theme::makeFont(false, kStatusFontHeight);
}

// Keeps references to the session and the pool, so both must outlive the overlay.
LoginOverlay::LoginOverlay(AccountManager& sessionToUse, juce::ThreadPool& poolToUse)
    : session(sessionToUse), pool(poolToUse)
{
    title.setText("VELTOR TROMZ", juce::dontSendNotification);
    title.setFont(theme::makeFont(true, kTitleFontHeight));
    title.setJustificationType(juce::Justification::centred);
    title.setColour(juce::Label::textColourId, theme::text);
    addAndMakeVisible(title);

    subtitle.setText("Sign in to access your account", juce::dontSendNotification);
    subtitle.setFont(theme::makeFont(false, kSubtitleFontHeight));
    subtitle.setJustificationType(juce::Justification::centred);
    subtitle.setColour(juce::Label::textColourId, theme::textMuted);
    addAndMakeVisible(subtitle);

    addField(emailLabel, emailField, "EMAIL", "email");
    addField(passwordLabel, passwordField, "PASSWORD", "password");
    // Masks the typed text on screen only; getText() still returns the real password.
    passwordField.setPasswordCharacter(kPasswordCharacter);

    signInButton.setComponentID("signIn");
    signInButton.setColour(juce::TextButton::buttonColourId, theme::accent);
    signInButton.onClick = [this] { submit(); };
    addAndMakeVisible(signInButton);

    createAccountButton.setComponentID("createAccount");
    createAccountButton.setColour(juce::TextButton::buttonColourId, theme::well);
    createAccountButton.setColour(juce::TextButton::textColourOffId, theme::text);
    createAccountButton.onClick = [this] { openAccountWebPage(kSignUpPath); };
    addAndMakeVisible(createAccountButton);

    webSignUpButton.setComponentID("webSignUp");
    webSignUpButton.setColour(juce::TextButton::buttonColourId, theme::well);
    webSignUpButton.onClick = [this] { openAccountWebPage(kSignUpPath); };
    addAndMakeVisible(webSignUpButton);

    statusLine.setComponentID("status");
    statusLine.setFont(signInStatusFont());
    statusLine.setJustificationType(juce::Justification::centred);
    statusLine.setColour(juce::Label::textColourId, accountui::notice);
    addAndMakeVisible(statusLine);

    // Comes last because showing the overlay calls visibilityChanged(), and the session may
    // already hold a token, in which case the form stays hidden.
    updateForSession();
}

LoginOverlay::~LoginOverlay() = default;

void LoginOverlay::addField(juce::Label& label, juce::TextEditor& field, const juce::String& text, const juce::String& id)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(theme::makeFont(true, kFieldLabelFontHeight));
    label.setColour(juce::Label::textColourId, theme::textMuted);
    field.setComponentID(id);
    field.setFont(theme::makeFont(false, kFieldFontHeight));
    field.setIndents(kFieldLeftIndent, kFieldTopIndent);
    addAndMakeVisible(label);
    addAndMakeVisible(field);
}

void LoginOverlay::paint(juce::Graphics& g)
{
    g.fillAll(accountui::veil);
    const auto panel = signInPanelLayout(getWidth(), getHeight()).panel.toFloat();
    g.setColour(theme::sheet);
    g.fillRoundedRectangle(panel, kCornerSize);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(panel, kCornerSize, 1.0f);
}

void LoginOverlay::resized()
{
    const auto layout = signInPanelLayout(getWidth(), getHeight());
    title.setBounds(layout.title);
    subtitle.setBounds(layout.subtitle);
    emailLabel.setBounds(layout.emailLabel);
    emailField.setBounds(layout.emailField);
    passwordLabel.setBounds(layout.passwordLabel);
    passwordField.setBounds(layout.passwordField);
    signInButton.setBounds(layout.signInButton);
    createAccountButton.setBounds(layout.createAccountButton);
    webSignUpButton.setBounds(layout.webSignUpButton);
    statusLine.setBounds(layout.statusLine);
}

void LoginOverlay::openAccountWebPage(const juce::String& path)
{
    openLink(accountWebOrigin(session.apiBaseUrl) + path, linkOpener);
}

// Runs up to the hand-over to the pool; completed() does the rest once the result arrives.
void LoginOverlay::submit()
{
    if (busy)
        return;
    // Spaces around the email are dropped, so one made only of spaces counts as empty. The
    // password is taken exactly as typed, since spaces may belong to it.
    const auto email = emailField.getText().trim();
    const auto password = passwordField.getText();
    if (email.isEmpty() || password.isEmpty())
    {
        statusLine.setText(kEnterBoth, juce::dontSendNotification);
        return;
    }
    // Set before the sign-in starts, so that completed() is always the later of the two to write
    // the flag.
    busy = true;
    // The ellipsis is given as UTF-8 bytes, which need fromUTF8; the plain String constructor
    // expects ASCII.
    statusLine.setText(juce::String::fromUTF8("Signing in\xe2\x80\xa6"), juce::dontSendNotification);
    setButtonsEnabled(false);
    // The overlay can be deleted while the request runs. The SafePointer then becomes null and the
    // result is dropped, where a captured this would dangle.
    session.loginAsync(pool, email, password,
                       [overlay = juce::Component::SafePointer<LoginOverlay>(this)](const AccountManager::AuthResult& result)
                       {
                           if (overlay != nullptr)
                               overlay->completed(result);
                       });
}

// Ends the busy state for success and failure alike, so a failed sign-in can be tried again. The
// email stays in its field; only the password has to be retyped.
void LoginOverlay::completed(const AccountManager::AuthResult& result)
{
    busy = false;
    setButtonsEnabled(true);
    passwordField.clear();
    // A reply's text is one status line, whatever line breaks the service put into it.
    const auto message = result.ok ? kWelcome + result.name : result.message;
    // Each line break or tab becomes one space, so the replacement string must be as long as the
    // set it replaces. "Wrong\r\npassword\n" becomes "Wrong  password", with the last space
    // trimmed.
    statusLine.setText(message.replaceCharacters("\r\n\t", "   ").trim(), juce::dontSendNotification);
    if (result.ok)
        updateForSession();
}

void LoginOverlay::updateForSession()
{
    setVisible(session.token.isEmpty());
}

// Runs on both showing and hiding, which also covers a password typed but never submitted.
void LoginOverlay::visibilityChanged()
{
    passwordField.clear();
}

void LoginOverlay::setButtonsEnabled(bool enabled)
{
    signInButton.setEnabled(enabled);
    createAccountButton.setEnabled(enabled);
}
