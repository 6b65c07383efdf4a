#pragma once

#include "account-ui/ad-banner.h"
#include "account-ui/login-overlay.h"
#include "editor/lane-top-bar.h"
#include "editor/main-window-layout.h"
#include "editor/mix-binding-rules.h"
#include "editor/project-dialogs.h"
#include "editor/song-timeline.h"
#include "theme/theme-look.h"
#include "mixui/master-mix-fx-panel.h"
#include "mixui/stem-mix-fx-panel.h"
#include "mixui/track-lane.h"
#include "mixui/typed-number-slider.h"
#include "common/paths.h"
#include "plugins/instrument-library.h"
#include "plugins/part-render.h"
#include "plugin-window/plugin-fx-window.h"
#include "processor/veltor-tromz-processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

/**
    The studio's main window: the top controls, the ad banner, the song timeline and the track
    lanes on one scrolling page, with the mix panels and the sign-in overlay laid over the whole
    window outside it. It holds a plain reference to the processor, which outlives it, learns
    of song changes through the processor's hooks and of the playhead in its timer. Everything
    here runs on the message thread.
*/
class VeltorTromzEditor : public juce::AudioProcessorEditor,
                          private juce::Timer,
                          private juce::TextEditor::Listener
{
public:
    /** The page the viewport scrolls; the window paints its background through the callback. */
    class ScrollContent : public juce::Component
    {
    public:
        std::function<void(juce::Graphics&)> paintCallback;
        void paint(juce::Graphics& g) override;
    };

    static constexpr int kInitialWidth = 1040;
    static constexpr int kInitialHeight = 760;
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 480;
    static constexpr int kMaximumWidth = 1800;
    static constexpr int kMaximumHeight = 1400;
    static constexpr int kTimerPeriodMs = 125;
    static constexpr int kFocusGrabDelayMs = 80;
    static constexpr int kTooltipDelayMs = 3000;
    static constexpr int kAutoGenreItemId = 9001;

    explicit VeltorTromzEditor(VeltorTromzProcessor& owner);
    ~VeltorTromzEditor() override;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    /** The page background: cards, title and the hint line. */
    void paintBackgroundHints(juce::Graphics& g);
    void updatePlayButton();
    void updateHistoryButton();
    void updateKeyButton();
    /** Makes the lanes, the timeline and the top bar agree with the processor's song. */
    void refreshLanes();
    /** `refreshLanes` when the processor's song changed since the lanes last showed it. */
    void refreshLanesWhenTheSongChanged();
    void updatePartLaneVisibility();
    void togglePlayback();
    void onTimelineSeek(double beats);
    void onProcessorChanged();
    void onAdsUpdated(bool changed);
    void onAccountChanged();
    void grabFocusLater();

    // Each group of actions lives in its own file; the constructor wires them in this order.

    // ---- Lanes, lane actions, transport and vocal recording (lane-actions.cpp) ----
    /** The desktop's part of the lane actions; tests replace them. Dragging files out of the
        window, showing a file in the file manager, a warning box, and opening the microphone
        to record into a slot from a song time (false when it could not be opened). */
    std::function<void(const juce::StringArray& paths)> dragFilesOut;
    std::function<void(const juce::File& file)> revealFile;
    std::function<void(const juce::String& title, const juce::String& message)> showWarning;
    std::function<bool(int slot, double startSeconds, double songLengthSeconds)> openMicrophone;
    /** The files of the last drag out of the window. On X11 such a drag follows the pointer
        after the chip's click until the next click, and a click on a lane would drop the stem
        back onto that lane as its new sound: a lane ignores a drop of these files. */
    juce::StringArray draggedOutFiles;
    /** The processor's genre, emotion and reference as the top bar last took them. */
    lanes::AppliedInputs appliedInputs;

    void wireLaneActions();
    /** Adds one REC lane (a vocal bank slot) and shows it. */
    void addVocalLane();
    /** Commits a recording whose transport has stopped, or that filled the rest of the song,
        and disarms its lane; called by the timer every tick. */
    void endRecordingWithTransport();
    /** A lane's MIDI (asAudio false) or WAV chip: makes the file and drags it out of the window.
        Track 8 with part -1 is the whole beat ("Full beat" of a neural take). */
    void onShareStem(int track, bool asAudio, int part);
    /** HISTORY and UNDO step one take back, REDO one take forward (not while a neural take is
        live or generating). */
    void onHistory();
    void onUndo();
    void onRedo();
    void onMuteToggled(int track, int part);
    void onSoloToggled(int track, int part);
    void onLaneVolume(int track, int part, float db);
    /** Shows or hides a main lane's part lanes. */
    void onToggleParts(int track);
    /** A REC lane's actions; each names its vocal slot. */
    void onArmVocal(int slot);
    void onVocalOffset(int slot, double seconds);
    void onClearVocal(int slot);
    void onExportVocal(int slot);
    void onVocalSolo(int slot);
    void onVocalMute(int slot);
    /** Calls the processor's state hook, as a change of the vocal slots or the transport needs. */
    void announceStateChange();

    // ---- GENERATE, tempo and genre inputs, recovery (generation-actions.cpp, editor-timer.cpp) ----
    bool wasEngineRunning = false;
    /** A message an action wrote into the status line, kept until the status it covers changes. */
    juce::String actionMessage;
    juce::String actionMessageCovers;
    void wireGeneration();
    void onGenerate();
    /** Cancels a running engine job, or starts a new take when everything it needs is there. */
    void requestGeneration();
    void onRecover();
    void onGenreChanged();
    void onBpmReturn();
    /** Looks the tempo of a SONG / ARTIST text up; only the newest request's reply counts. */
    void requestOnlineBpm(const juce::String& query);
    void onTempoSliderChanged();
    /** A tempo found for the SONG / ARTIST text. A neural take keeps its own tempo: only an
        explicit slider movement re-renders its audio. True when the tempo was set. */
    bool setReferenceTempo(int bpm);
    /** The status line's own text: the engine's while a job or take is current, else the processor's. */
    juce::String currentStatusText() const;
    void showActionMessage(const juce::String& text);

    // ---- Key edits, LEARN AUDIO, instrument and sample replacement, discovery (sound-replacement.cpp) ----
    /** What the window runs to find and play sounds: the two discovery passes' set-ups and the
        instrument service. The studio's own by default; tests give stand-ins. */
    struct SoundServices
    {
        InstrumentLibrary::Setup instruments = InstrumentLibrary::defaultSetup(false);
        InstrumentLibrary::Setup effects = InstrumentLibrary::defaultSetup(true);
        juce::File instrumentService = paths::instrumentServiceExecutable();
    };
    VeltorTromzEditor(VeltorTromzProcessor& owner, SoundServices services);
    void wireSoundReplacement();
    /** Starts idle discovery passes again and keeps SCAN PLUGINS in line; called by the timer. */
    void tickDiscovery();
    /** Collects a finished part-replacement render; called by the timer. */
    void finishRenderJob();
    /** Keeps LEARN AUDIO's text and tip in line with the stored reference; called by the timer. */
    void updateLearnAudioButton();
    /** Starts a key and/or tempo edit of the neural take (keyIndex -1 keeps the key); true when it started. */
    bool runKeyTempoEdit(int bpm, int keyIndex);
    void onKeyChanged();
    void onLearnAudio();
    /** Starts a render of a MELODY part through the built-in slot font, or with font -1 the plug-in. */
    void renderInstrumentPart(int track, int part, int font, const std::optional<juce::PluginDescription>& plugin);
    /** The SOUND chip's menu for a MELODY part. */
    void chooseInstrument(int track, int part);
    /** The sample chooser of a lane (part -1) or a part lane. */
    void pickSample(int track, int part);
    void onSampleDropped(int track, int part, const juce::File& file);
    void onRestoreSound(int track, int part);
    /** SCAN PLUGINS for the instruments: a pass that probes every plug-in again, unless one runs. */
    void rescanInstruments();
    static PartRender::Studio partRenderStudio(VeltorTromzProcessor& owner);
    void showRenderNotice(const RenderNotice& notice);
    /** A message of a sound action on the status line, kept until the next status. */
    void showSoundStatus(const juce::String& text);
    /** Whether the status line shows the engine's status (else the processor's). */
    bool statusFromEngine() const;
    juce::String statusSourceText() const;
    void applyInstrumentChoice(int track, int part, int menuId, const juce::Array<juce::PluginDescription>& installed,
                               bool neural, const juce::String& signature, const juce::String& takeFolder);
    /** Puts the original audio back into a take part (part -1: every part of the track) and
        saves the instrument mix; false when the engine refused the edit. */
    bool restoreTakeParts(int track, int part);
    /** The running render's status line, and the line it replaced. */
    juce::String renderStatus, statusBeforeRender;

    // ---- Mix panel bindings, plug-in FX windows, composer switches (mix-bindings.cpp) ----
    /** The effect discovery as the plug-in FX windows see it; made by wireMixBindings. */
    std::unique_ptr<EffectDiscovery> effectDiscovery;
    void wireMixBindings();
    void setupListenAbStrip();
    /** Opens the master mix panel (composed song) or the master plug-in window (neural take) on a page. */
    void openMasterFx(int page);
    /** Replaces the plug-in FX window with one for the rack channel (track, part), over the whole window. */
    void openPluginFxWindow(int track, int part, const juce::String& name, std::function<void(int)> onStockPage);
    void onPlugins();
    void onOpenLaneFx(int track);
    void onPartFx(int track, int part);
    void onVocalFx(int slot);
    void onScanPlugins();
    void onStemFxChanged(TrackId track, StemFxParams params);
    void onStemVolumeChanged(TrackId track, float db);
    void onMasterEqChanged(const ParametricEqState& eq);
    void onResetMasterModule(mixbinding::MasterModule module);
    /** A track's volume now in force: its take group's gain with a neural take (0 dB when the
        take has no part of it), else its stem gain. */
    float trackVolumeDb(int track);
    /** Gives an overlay the window's whole area and brings it to the front without focus. */
    void showOverlay(juce::Component& overlay);

    // ---- Take history, project save and open, export menu, lyrics (project-actions.cpp) ----
    void wireProjectActions();
    /** Shows a file dialog (in fileChooser) and hands its result on, an empty File when it was
        cancelled. Tests answer in the dialog's place. */
    std::function<void(const FileDialogRequest&, std::function<void(const juce::File&)>)> showFileDialog;
    /** Shows EXPORT's menu at the button and hands the chosen item id on (0: dismissed). */
    std::function<void(juce::PopupMenu, std::function<void(int)>)> showExportMenuAt;
    /** Shows an exported file or folder in the file manager. */
    std::function<void(const juce::File&)> revealExport;
    /** The clock that names a saved project. */
    std::function<juce::Time()> projectClock;
    void saveProject();
    void openProject();
    void onProjectSaveChosen(const juce::File& result);
    void onProjectOpenChosen(const juce::File& result);
    void showExportMenu();
    void onExportChoice(int itemId);
    void onExportTargetChosen(int itemId, const juce::File& result);
    void onExportFinished(const juce::File& target, const juce::String& message);
    void onLyrics();
    void onLyricsTextChanged(const juce::TextEditor& box);

    /** The layout's view of which lanes are shown now. */
    mainwindow::Visibility laneVisibility() const;

    // Members in construction order; they are destroyed in reverse, so the discovery threads
    // (whose destructors stop a running pass and kill its probe child) go last.
    InstrumentLibrary instrumentLibrary { false };
    InstrumentLibrary effectLibrary { true };
    std::unique_ptr<PluginFxWindow> pluginFxWindow;
    juce::TextButton pluginsButton, scanPluginsButton;
    /** The one part-replacement render at a time; its destructor kills a running service. */
    PartRender partRender;
    double nextDiscoveryMs = 0.0;
    /** The effect library's completed passes the rack has been offered. */
    int seenEffectPasses = 0;
    VeltorTromzProcessor& processor;
    theme::Look look;
    juce::Viewport viewport;
    ScrollContent content;
    int contentHeight = mainwindow::kInitialContentHeight;
    /** The track list's name column, set by the lane refresh: one for every lane. */
    int laneNameColumn = mainwindow::kLaneNameColumn;
    /** The processor's song edit count the lanes and the timeline show; the timer refreshes
        them when the song changed in any way (a tempo from the reference or the slider too). */
    juce::uint64 shownSongEdits = 0;
    bool layoutReady = false;
    juce::Label statusLabel, genreLabel, emotionLabel, referenceLabel, bpmLabel, keyLabel, masterLabel;
    juce::ComboBox genreBox, emotionBox;
    juce::TextEditor referenceBox;
    juce::TextButton generateButton, playButton, exportButton, historyButton, saveButton, lyricsButton, recoverButton,
        openButton, undoButton, redoButton, addRecButton, fxOnButton, masterEqButton, compButton, delayButton,
        reverbButton, limitButton;
    juce::ComboBox keyBox;
    TypedNumberSlider bpmSlider;
    juce::TooltipWindow tooltipWindow { this, kTooltipDelayMs };
    std::unique_ptr<juce::FileChooser> fileChooser;
    AdBanner adBanner;
    LoginOverlay loginOverlay;
    juce::TextButton learnAudioButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> bpmAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> fxOnAttachment;
    int bpmLookupSerial = 0;
    bool generationRequested = false;
    int pendingTempoBpm = 0;
    double pendingTempoDueMs = 0.0;
    int lastRecordingSlot = -1;
    std::array<TrackLane, kTrackCount> lanes;
    std::array<std::array<TrackLane, kTrackCount>, kTrackCount> partLanes;
    std::array<juce::Label, kTrackCount> partHeaderLabels;
    std::array<bool, kTrackCount> partsShown {};
    std::array<TrackLane, VocalBank::maxSlots> vocalLanes;
    SongTimeline timeline;
    StemMixFxPanel stemMixPanel;
    int stemPanelPart = -1;
    MasterMixFxPanel masterMixPanel;

private:
    struct FocusGrab : juce::Timer
    {
        VeltorTromzEditor* owner = nullptr;
        void timerCallback() override;
    };
    FocusGrab focusGrab;

    void configureControls();
    void configureMasterStrip();
    void addControl(juce::Component& control);
    void addMasterSlotButton(juce::TextButton& button, const juce::String& tooltip, int slot);
    void wireLane(TrackLane& lane);
    void applyStoredReferenceTempo();
    void stepTakeHistory(int direction);
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltorTromzEditor)
};
