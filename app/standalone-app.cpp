/*
 * Starts, runs and closes the processor as a standalone desktop program. The constructor decides
 * once whether the settings file may be used. That answer steers initialise, which gives the
 * window either the stored settings or an in-memory set, and shutdown, which writes back only in
 * the first case. A quit request stores the plugin state first, so that it is in the settings when
 * shutdown saves them.
 */
#include "processor/window-settings.h"

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The framework's standalone application, with one step first: the window settings file is
// checked before the framework reads it, and a damaged one is set aside (or, when it cannot be
// moved, not read at all) so the program starts from the defaults.
class StudioStandaloneApp : public juce::JUCEApplication
{
public:
    StudioStandaloneApp()
    {
        const auto options = windowsettings::storageOptions(getApplicationName());
        // Must run before the first getUserSettings call, because that call is what opens and
        // parses the file.
        settingsReadable = windowsettings::setAsideWhenDamaged(options.getDefaultFile());
        appProperties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        auto* settings = settingsReadable ? static_cast<juce::PropertySet*>(appProperties.getUserSettings())
                                          : &unsavedSettings;
        // The final false leaves the settings owned by this class; both possible sets are members,
        // so the window must not delete them.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            settings, false);
        mainWindow->setVisible(true);
    }

    void shutdown() override
    {
        // The window goes first: its destructor still writes its position into the settings, which
        // the save below then includes.
        mainWindow = nullptr;
        if (settingsReadable)
            appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Dismissed dialogs close asynchronously, so the quit is tried again 100 ms later, until
        // no modal component is left.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    juce::PropertySet unsavedSettings;
    bool settingsReadable = true;
    // Declared last and so destroyed first, while the settings it points to still exist.
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StudioStandaloneApp();
}
