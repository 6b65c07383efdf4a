/*
 * Connects the mix panels and plug-in windows to the processor: wireMixBindings installs the
 * callbacks, and the handlers below run when they fire. Opening a lane's effects shows a plug-in
 * window over the editor, whose stock-page callback can lead on to a stem or master panel. Panels
 * work on copies of the settings; effect edits come back through the change handlers, which store
 * them under the processor's lock. stemPanelPart tells whether the stem panel edits a whole stem
 * (-1) or one part, and both the handlers and the meters depend on it.
 */
#include "editor/veltor-tromz-editor.h"

#include "composer/studio-context.h"
#include "editor/composer-switches.h"
#include "editor/mix-binding-discovery.h"
#include "mixui/panel-eq-edits.h"

// The mix panels and plug-in windows bound to the processor, and the composer switches.

void VeltorTromzEditor::wireMixBindings()
{
    // Has to exist before a plug-in window opens, because openPluginFxWindow dereferences it.
    effectDiscovery = std::make_unique<EffectLibraryDiscovery>(effectLibrary);

    stemMixPanel.onParamsChanged = [this](TrackId track, StemFxParams params) { onStemFxChanged(track, params); };
    stemMixPanel.onVolumeChanged = [this](TrackId track, float db) { onStemVolumeChanged(track, db); };
    // The providers pick their chain at every call: the panel may have been opened for another
    // channel since the display took them.
    auto stemChain = [this] {
        return mixbinding::stemMeterChain(processor.stemFx, *processor.layerFx, trackIndex(stemMixPanel.currentTrack()),
                                          stemPanelPart);
    };
    // Each provider keeps its own copy of stemChain, so the local lambda may go out of scope when
    // wiring ends.
    stemMixPanel.compMeterProvider = [stemChain] { return mixbinding::compMeters(stemChain()); };
    stemMixPanel.delayMeterProvider = [stemChain] { return mixbinding::delayMeters(stemChain()); };
    stemMixPanel.reverbMeterProvider = [stemChain] { return mixbinding::reverbMeters(stemChain()); };
    stemMixPanel.limiterMeterProvider = [stemChain] { return mixbinding::limiterMeters(stemChain()); };

    masterMixPanel.onEqChanged = [this](const ParametricEqState& eq) { onMasterEqChanged(eq); };
    // The master chain is a member of the processor, so its address stays the same for the
    // processor's life and can be captured once, unlike the stem chain.
    const MixFx* master = &processor.masterFx;
    masterMixPanel.compMeter.provider = [master] { return mixbinding::compMeters(master); };
    masterMixPanel.delayDisplay.provider = [master] { return mixbinding::delayMeters(master); };
    masterMixPanel.reverbDisplay.provider = [master] { return mixbinding::reverbMeters(master); };
    masterMixPanel.limiterMeter.provider = [master] { return mixbinding::limiterMeters(master); };
    using mixbinding::MasterModule;
    masterMixPanel.onResetCompressor = [this] { onResetMasterModule(MasterModule::compressor); };
    masterMixPanel.onResetDelay = [this] { onResetMasterModule(MasterModule::delay); };
    masterMixPanel.onResetReverb = [this] { onResetMasterModule(MasterModule::reverb); };
    masterMixPanel.onResetLimiter = [this] { onResetMasterModule(MasterModule::limiter); };

    pluginsButton.onClick = [this] { onPlugins(); };
    scanPluginsButton.onClick = [this] { onScanPlugins(); };

    for (int track = 0; track < kTrackCount; ++track)
    {
        lanes[static_cast<size_t>(track)].onOpenLaneFx = [this](int laneTrack) { onOpenLaneFx(laneTrack); };
        // The lane reports only its track, so the part number is captured by value for each lane.
        for (int part = 0; part < kTrackCount; ++part)
            partLanes[static_cast<size_t>(track)][static_cast<size_t>(part)].onOpenLaneFx
                = [this, part](int laneTrack) { onPartFx(laneTrack, part); };
    }
    // The slot is captured and the lane's own argument ignored; onVocalFx turns the slot into a
    // rack channel itself.
    for (int slot = 0; slot < static_cast<int>(vocalLanes.size()); ++slot)
        vocalLanes[static_cast<size_t>(slot)].onOpenLaneFx = [this, slot](int) { onVocalFx(slot); };

    setupListenAbStrip();
}

void VeltorTromzEditor::setupListenAbStrip()
{
    applyWindowComposerSwitches(StudioContext::processWide().composition.listening);
}

void VeltorTromzEditor::showOverlay(juce::Component& overlay)
{
    overlay.setBounds(getLocalBounds());
    // False raises the overlay without taking the keyboard focus.
    overlay.toFront(false);
}

void VeltorTromzEditor::openPluginFxWindow(int track, int part, const juce::String& name,
                                           std::function<void(int)> onStockPage)
{
    // The new window is built before the assignment destroys the previous one, so for a moment
    // both exist.
    pluginFxWindow = std::make_unique<PluginFxWindow>(processor.fxRack, *effectDiscovery, track, part, name,
                                                      std::move(onStockPage));
    addAndMakeVisible(*pluginFxWindow);
    showOverlay(*pluginFxWindow);
}

void VeltorTromzEditor::onPlugins()
{
    std::function<void(int)> onStockPage;
    // With a neural take ready the function stays empty, and the window gets no callback to the
    // stock panels.
    if (!processor.neuralEngine.takeReady.load())
        onStockPage = [this](int page) { openMasterFx(page); };
    openPluginFxWindow(-1, -1, mixbinding::fxWindowName(-1, -1, {}), std::move(onStockPage));
}

void VeltorTromzEditor::openMasterFx(int page)
{
    // Tested again because a take may have become ready after onPlugins created the callback. The
    // stock page is then shown inside a new plug-in window instead of the master panel.
    if (processor.neuralEngine.takeReady.load())
    {
        const auto name = mixbinding::fxWindowName(-1, -1, {});
        openPluginFxWindow(-1, -1, name, nullptr);
        pluginFxWindow->showStockFx(page, name);
        return;
    }

    stemMixPanel.close();
    if (page == MasterMixFxPanel::eq)
    {
        {
            // The lock covers only the copy; sanitising and redrawing work on the panel's own
            // state.
            const juce::ScopedLock hold(processor.stateLock);
            masterMixPanel.eqState = processor.masterEq;
        }
        sanitiseEqParams(masterMixPanel.eqState);
        // The loaded EQ may have fewer bands than the one shown before, so the selection is
        // brought into range before the graph and the band controls use it.
        masterMixPanel.selectedBand = paneleq::clampedSelection(masterMixPanel.selectedBand,
                                                                masterMixPanel.eqState.numBands);
        masterMixPanel.refreshEqGraph();
        masterMixPanel.loadSelectedBand();
    }
    masterMixPanel.showSlot(page);
    showOverlay(masterMixPanel);
}

float VeltorTromzEditor::trackVolumeDb(int track)
{
    // The stem panel and the lane slider both take their level from here, so they agree on which
    // source applies: the part gains, asked with part -1, or the stem mix.
    if (processor.neuralEngine.takeReady.load())
        return processor.getPartGainDb(track, -1);
    return stemGainDb(processor.mix, track);
}

void VeltorTromzEditor::onOpenLaneFx(int track)
{
    std::function<void(int)> onStockPage;
    if (!processor.neuralEngine.takeReady.load())
        onStockPage = [this, track](int page) {
            if (track < kTrackCount)
            {
                masterMixPanel.close();
                // Set before the panel opens, so that edits and meters go to the stem bank and not
                // to a part left over from an earlier opening.
                stemPanelPart = -1;
                StemFxParams settings;
                {
                    const juce::ScopedLock hold(processor.stateLock);
                    settings = processor.stemFx.params[static_cast<size_t>(track)];
                }
                stemMixPanel.openForTrack(static_cast<TrackId>(track), stemName(track), settings, trackVolumeDb(track));
                showOverlay(stemMixPanel);
            }
            // The panel's page numbers run one above the plug-in window's: page 0 here shows panel
            // page 1.
            stemMixPanel.showPage(page + 1);
            stemMixPanel.resized();
            stemMixPanel.repaint();
        };
    openPluginFxWindow(track, -1, mixbinding::fxWindowName(track, -1, {}), std::move(onStockPage));
}

void VeltorTromzEditor::onPartFx(int track, int part)
{
    std::function<void(int)> onStockPage;
    if (!processor.neuralEngine.takeReady.load())
        onStockPage = [this, track, part](int page) {
            // The arrangement is copied when the page is asked for, not when the window opens, so
            // a part that has gone in between fails the range test below.
            const auto song = processor.copyArrangement();
            const bool knownTrack = track >= 0 && track < kTrackCount;
            if (knownTrack && part >= 0 && part < static_cast<int>(song.trackParts[static_cast<size_t>(track)].size()))
            {
                stemPanelPart = part;
                const auto title = stemName(track) + " / "
                                   + song.trackParts[static_cast<size_t>(track)][static_cast<size_t>(part)].name;
                StemFxParams settings;
                {
                    // The state lock is taken first and the bank lock second, as in
                    // onStemFxChanged; reversing the order in one place could deadlock the two.
                    const juce::ScopedLock hold(processor.stateLock);
                    const juce::ScopedLock holdBanks(processor.layerFx->lock);
                    settings = processor.layerFx->banks[static_cast<size_t>(mixbinding::layerBankFor(part))]
                                   .params[static_cast<size_t>(track)];
                }
                stemMixPanel.openForTrack(static_cast<TrackId>(track), title, settings,
                                          processor.getPartGainDb(track, part));
                showOverlay(stemMixPanel);
            }
            stemMixPanel.showPage(page + 1);
            stemMixPanel.resized();
            stemMixPanel.repaint();
        };
    openPluginFxWindow(track, part, mixbinding::fxWindowName(track, part, {}), std::move(onStockPage));
}

void VeltorTromzEditor::onVocalFx(int slot)
{
    // Only a slot in use is asked for its name; otherwise the window opens with an empty one. Slot
    // 2 becomes channel 102 below.
    const bool used = slot >= 0 && slot < processor.vocals.getSlotCount();
    const auto slotName = used ? processor.vocals.getSlotName(slot) : juce::String();
    const int channel = mixbinding::vocalChannelBase + slot;
    openPluginFxWindow(channel, -1, mixbinding::fxWindowName(channel, -1, slotName), nullptr);
}

void VeltorTromzEditor::onScanPlugins()
{
    rescanIdleLibraries(instrumentLibrary, effectLibrary);
}

void VeltorTromzEditor::onStemFxChanged(TrackId track, StemFxParams params)
{
    const int channel = trackIndex(track);
    const bool knownTrack = channel >= 0 && channel < stemChannelCount;
    const juce::ScopedLock hold(processor.stateLock);
    if (stemPanelPart >= 0)
    {
        const juce::ScopedLock holdBanks(processor.layerFx->lock);
        if (knownTrack)
        {
            auto& bank = processor.layerFx->banks[static_cast<size_t>(mixbinding::layerBankFor(stemPanelPart))];
            bank.params[static_cast<size_t>(channel)] = params;
            // Published while both locks are held, so no other holder of them can alter the bank
            // between the store and the publish.
            bank.publishParams();
        }
        // Leaving here keeps a part's edit out of the stem settings, even when the track is
        // unknown.
        return;
    }
    if (knownTrack)
    {
        processor.stemFx.params[static_cast<size_t>(channel)] = params;
        processor.stemFx.publishParams();
    }
}

void VeltorTromzEditor::onStemVolumeChanged(TrackId track, float db)
{
    const int channel = trackIndex(track);
    if (stemPanelPart >= 0)
    {
        processor.setPartGainDb(channel, stemPanelPart, db);
        return;
    }
    processor.setStemGainDb(channel, db);
    // Guards the index into lanes; the gain has already been handed to the processor.
    if (channel < 0 || channel >= kTrackCount)
        return;
    // The slider shows the level read back from the processor, not db, and sends no notification
    // that would report it as a new edit.
    lanes[static_cast<size_t>(channel)].volumeSlider.setValue(trackVolumeDb(channel), juce::dontSendNotification);
}

void VeltorTromzEditor::onMasterEqChanged(const ParametricEqState& eq)
{
    {
        const juce::ScopedLock hold(processor.stateLock);
        processor.masterEq = eq;
        sanitiseEqParams(processor.masterEq);
        // From here on the master EQ follows these bands, so the three-band writes below no
        // longer rebuild it.
        processor.masterEqParametric = true;
        processor.masterFx.setEq(processor.masterEq);
    }
    ParametricEqState mirrored;
    {
        // The copy is taken after sanitising, so the mirror gets the stored bands. The lock is
        // released before the parameter writes, because those call listeners synchronously.
        const juce::ScopedLock hold(processor.stateLock);
        mirrored = processor.masterEq;
    }
    mixbinding::writeChangedParameters(processor.parameters, mixbinding::masterEqMirror(mirrored));
}

void VeltorTromzEditor::onResetMasterModule(mixbinding::MasterModule module)
{
    // The values are written before the clear is requested, so the parameters already hold the
    // reset settings when the stages are emptied.
    panelparameters::writeParameters(processor.parameters, mixbinding::masterResetWrites(module));
    // Old echoes, tails and gain reduction stop with the next block rather than ringing into
    // the reset sound; the audio thread clears them itself, between two blocks.
    processor.masterFx.requestClear(mixbinding::masterResetClears(module));
}
