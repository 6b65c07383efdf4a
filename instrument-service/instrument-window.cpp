/*
 * Shows a plug-in's editor below a strip for choosing a program and applying or cancelling. The
 * panel changes programs on the plug-in directly but leaves apply and cancel to its owner through
 * callbacks, which may be unset. It holds the plug-in by reference, so the plug-in must outlive
 * it. The window owns the panel and sends its close button down the same path as Cancel.
 */
#include "instrument-service/instrument-window.h"

namespace InstrumentService
{
namespace
{
constexpr int kStripHeight = 48;
constexpr int kStripMargin = 6;
constexpr int kCancelWidth = 80;
constexpr int kApplyWidth = 160;
constexpr int kProgramBoxMargin = 4;
constexpr int kMinEditorWidth = 500;
constexpr int kMaxEditorWidth = 1500;
constexpr int kMinEditorHeight = 200;
constexpr int kMaxEditorHeight = 1000;
constexpr int kExtraHeight = 50;
constexpr int kWidthWithoutEditor = 600;
constexpr int kHeightWithoutEditor = 100;
const juce::Colour kBackground { 0xff15161a };
} // namespace

juce::String windowTitle()
{
    return juce::String::fromUTF8("VELTOR Tromz \xe2\x80\x94 choose a sound, then Apply");
}

Panel::Panel(juce::AudioPluginInstance& pluginToShow)
    : plugin(pluginToShow)
{
    fillProgramBox();
    addAndMakeVisible(programBox);
    addAndMakeVisible(applyButton);
    addAndMakeVisible(cancelButton);

    applyButton.onClick = [this] {
        // Disabled before the callback runs, so a second click cannot apply twice.
        applyButton.setEnabled(false);
        if (onApply)
            onApply();
    };
    cancelButton.onClick = [this] {
        if (onCancel)
            onCancel();
    };

    // The panel owns whichever editor it gets; a plug-in without one of its own, or whose creation
    // returns null, gets JUCE's generic parameter list.
    editor.reset(plugin.hasEditor() ? plugin.createEditorIfNeeded() : nullptr);
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor>(plugin);

    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        // The limits apply to the editor's own size and the room for the strip is added after: an
        // editor of 300 by 1200 gives a panel of 500 by 1050.
        setSize(juce::jlimit(kMinEditorWidth, kMaxEditorWidth, editor->getWidth()),
                juce::jlimit(kMinEditorHeight, kMaxEditorHeight, editor->getHeight()) + kExtraHeight);
    }
    else
    {
        setSize(kWidthWithoutEditor, kHeightWithoutEditor);
    }
}

void Panel::fillProgramBox()
{
    for (int index = 0; index < plugin.getNumPrograms(); ++index)
    {
        auto name = plugin.getProgramName(index);
        if (name.isEmpty())
            name = "Program " + juce::String(index + 1);
        // Ids are the program index plus one, because a ComboBox uses 0 for no selection.
        programBox.addItem(name, index + 1);
    }
    programBox.setSelectedId(plugin.getCurrentProgram() + 1, juce::dontSendNotification);
    programBox.onChange = [this] {
        const int id = programBox.getSelectedId();
        // Id 0 means nothing is selected and would otherwise become program -1.
        if (id > 0)
            plugin.setCurrentProgram(id - 1);
    };
}

void Panel::resized()
{
    auto area = getLocalBounds();
    // The strip is cut from the top first and its buttons from the right; the program list takes
    // the rest of the strip and the editor what lies below.
    auto strip = area.removeFromTop(kStripHeight).reduced(kStripMargin);
    cancelButton.setBounds(strip.removeFromRight(kCancelWidth));
    applyButton.setBounds(strip.removeFromRight(kApplyWidth));
    programBox.setBounds(strip.reduced(kProgramBoxMargin));
    if (editor != nullptr)
        editor->setBounds(area);
}

void Panel::paint(juce::Graphics& g)
{
    g.fillAll(kBackground);
}

Window::Window(std::unique_ptr<Panel> panel)
    : DocumentWindow(windowTitle(), kBackground, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    // The window takes ownership of the released panel and resizes to fit it, so the centring
    // below works with the final size.
    setContentOwned(panel.release(), true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    toFront(true);
}

void Window::closeButtonPressed()
{
    // Nothing is closed here: without an onCancel the window stays open.
    if (panel().onCancel)
        panel().onCancel();
}

Panel& Window::panel()
{
    // The cast holds as long as the content set in the constructor, a Panel, is not replaced by
    // another component.
    return *static_cast<Panel*>(getContentComponent());
}
} // namespace InstrumentService
