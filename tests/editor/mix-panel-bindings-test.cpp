/*
 * Drives the mix panels through the callbacks the window puts on them and reads the result back
 * from the processor: stem and part effects, gains, the master EQ and the host parameters. One
 * processor serves the whole suite while each test gets a new window and listener, so levels and
 * settings left by one test are still there for the next. stemPanelPart picks the target at the
 * moment of each call: -1 is the track's own chain, a part index is the bank of that part.
 */
#include "editor/veltor-tromz-editor.h"

#include <gtest/gtest.h>

#include <set>

// The mix panels' bindings over the studio's real processor.
namespace
{
/** Every parameter change the processor tells its host about, by id. */
struct HostNotifications : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float) override
    {
        // A parameter without an id is recorded as an empty string, so a test that expects no
        // notifications at all still notices it.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*>(processor->getParameters()[index]);
        ids.push_back(parameter != nullptr ? parameter->getParameterID() : juce::String());
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // Matches by prefix, so "fxEqMid" counts each parameter whose id starts that way, while a full
    // id also counts longer ids that begin with it.
    int countOf(const juce::String& prefix) const
    {
        return static_cast<int>(
            std::count_if(ids.begin(), ids.end(), [&](const auto& id) { return id.startsWith(prefix); }));
    }
    std::vector<juce::String> ids;
};

class MixPanelBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override
    {
        window = std::make_unique<VeltorTromzEditor>(*studio);
        studio->addListener(&notifications);
    }
    void TearDown() override
    {
        // The processor outlives the test, so the listener has to leave before the fixture
        // destroys it. takeReady is lowered because one test raises it on the shared processor.
        studio->removeListener(&notifications);
        studio->neuralEngine.takeReady = false;
        window.reset();
    }

    float plainValue(const char* id) const
    {
        // The parameter holds a position from 0 to 1, and its range turns that back into the unit
        // the panel works in, so tests can compare with the value they sent.
        const auto* parameter = studio->parameters.getParameter(id);
        return studio->parameters.getParameterRange(id).convertFrom0to1(parameter->getValue());
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
    HostNotifications notifications;
};
} // namespace

TEST_F(MixPanelBindings, aPartsSettingsGoToItsBankAndItsMetersFollowThatChain)
{
    // Read before the edit and not assumed, because the stem chain may carry settings from an
    // earlier test.
    const auto stemBefore = studio->stemFx.params[5].compThresh;
    window->stemPanelPart = 2;
    window->stemMixPanel.openForTrack(TrackId::Bass, "BASS / part", {}, 0.0f);

    StemFxParams edited;
    edited.compThresh = -21.0f;
    window->stemMixPanel.onParamsChanged(TrackId::Bass, edited);
    EXPECT_EQ(studio->layerFx->banks[2].params[5].compThresh, -21.0f);
    EXPECT_TRUE(studio->layerFx->banks[2].hasPendingParams());
    EXPECT_EQ(studio->stemFx.params[5].compThresh, stemBefore);

    // The two chains get different readings, -7.5 and -30, so the number the provider returns
    // shows which chain it looked at.
    studio->layerFx->banks[2].chains[5].compInputDb = -7.5f;
    studio->stemFx.chains[5].compInputDb = -30.0f;
    EXPECT_EQ(window->stemMixPanel.compMeterProvider().inputDb, -7.5f);

    // The panel is not opened again: changing the part index alone sends both the meter reading
    // and the next edit to the stem chain.
    window->stemPanelPart = -1;
    EXPECT_EQ(window->stemMixPanel.compMeterProvider().inputDb, -30.0f);
    window->stemMixPanel.onParamsChanged(TrackId::Bass, edited);
    EXPECT_EQ(studio->stemFx.params[5].compThresh, -21.0f);
    EXPECT_TRUE(studio->stemFx.hasPendingParams());
}

TEST_F(MixPanelBindings, aStemVolumeMovesItsLaneToTheGainInForceAndAPartVolumeMovesNoLane)
{
    window->stemPanelPart = -1;
    // 20 dB is asked for and 12 dB is kept, so the lane is right only if it shows the gain read
    // back from the mix and not the number the panel sent.
    window->stemMixPanel.onVolumeChanged(TrackId::Snare, 20.0f);
    EXPECT_EQ(stemGainDb(studio->mix, 1), 12.0f);
    EXPECT_EQ(window->lanes[1].volumeSlider.getValue(), 12.0);

    window->stemPanelPart = 1;
    window->stemMixPanel.onVolumeChanged(TrackId::Snare, -6.0f);
    EXPECT_EQ(studio->getPartGainDb(1, 1), -6.0f);
    EXPECT_EQ(window->lanes[1].volumeSlider.getValue(), 12.0);
    EXPECT_EQ(stemGainDb(studio->mix, 1), 12.0f);

    // A neural take without a part of that track plays it at 0 dB, which the lane shows.
    window->stemPanelPart = -1;
    // Raised by hand with no take loaded, so the track has no part in it. The mix may hold another
    // gain, but the lane has to show what is heard.
    studio->neuralEngine.takeReady = true;
    window->stemMixPanel.onVolumeChanged(TrackId::Snare, 5.0f);
    EXPECT_EQ(window->lanes[1].volumeSlider.getValue(), 0.0);
}

TEST_F(MixPanelBindings, aOneBandMasterEqWritesOnlyTheLowBandAndQBeyond8IsWrittenAs8)
{
    ParametricEqState eq;
    eq.numBands = 1;
    // A low shelf at 90 Hz with 3 dB of gain and a Q of 12. The processor's own EQ state keeps the
    // 12, while the host parameter is written as 8.
    eq.bands[0] = { eqtype::lowShelf, 90.0f, 3.0f, 12.0f, 0, false };
    window->masterMixPanel.onEqChanged(eq);

    {
        // The EQ state is read under stateLock, and the block releases the lock before the
        // parameters are looked at.
        const juce::ScopedLock hold(studio->stateLock);
        EXPECT_TRUE(studio->masterEqParametric);
        EXPECT_EQ(studio->masterEq.numBands, 1);
        EXPECT_EQ(studio->masterEq.bands[0].q, 12.0f);
    }
    EXPECT_EQ(notifications.countOf("fxEqLowFreq"), 1);
    EXPECT_EQ(notifications.countOf("fxEqLowGain"), 1);
    EXPECT_EQ(notifications.countOf("fxEqLowQ"), 1);
    EXPECT_EQ(notifications.countOf("fxEqMid"), 0);
    EXPECT_EQ(notifications.countOf("fxEqHigh"), 0);
    EXPECT_FLOAT_EQ(plainValue("fxEqLowFreq"), 90.0f);
    EXPECT_FLOAT_EQ(plainValue("fxEqLowGain"), 3.0f);
    // Compared as positions from 0 to 1: the 8 goes through the parameter's own conversion, so
    // rounding in the range cannot make the two sides differ.
    EXPECT_FLOAT_EQ(studio->parameters.getParameter("fxEqLowQ")->getValue(),
                    studio->parameters.getParameter("fxEqLowQ")->convertTo0to1(8.0f));

    // The same EQ sent twice tells the host nothing the second time. That includes Q: 12 is held
    // to 8 again and equals what the parameter already has.
    notifications.ids.clear();
    window->masterMixPanel.onEqChanged(eq);
    EXPECT_TRUE(notifications.ids.empty());
}

TEST_F(MixPanelBindings, aMasterModuleResetNotifiesEveryParameterOfItsModuleEvenWhenUnchanged)
{
    using mixbinding::MasterModule;
    for (auto module : { MasterModule::compressor, MasterModule::delay, MasterModule::reverb, MasterModule::limiter })
    {
        // The first reset brings the module to its defaults, so the second one changes no value.
        // Whatever the listener hears after the clear was therefore sent although nothing moved,
        // unlike the EQ writes, which stay quiet when equal.
        window->onResetMasterModule(module);
        notifications.ids.clear();
        window->onResetMasterModule(module);
        for (const auto& write : mixbinding::masterResetWrites(module))
            EXPECT_EQ(notifications.countOf(write.id), 1) << write.id;
    }
    EXPECT_FLOAT_EQ(plainValue("fxDelayTime"), 375.0f);
    EXPECT_FLOAT_EQ(plainValue("fxDelayFeedback"), 0.26f);
    EXPECT_EQ(studio->parameters.getParameter("fxLimitTruePeak")->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(plainValue("fxLimitCeiling"), -1.0f);
}

TEST_F(MixPanelBindings, resettingTheDelaySilencesTheMasterEchoesAtOnce)
{
    auto& master = studio->masterFx;
    master.prepare(512, 44100.0);
    DelaySettings echo;
    // 5 ms is about 220 samples at 44.1 kHz, so repeats fall inside each block of 512, and a
    // feedback of 0.8 keeps them loud into the second block.
    echo.timeMs = 5.0f;
    echo.feedback = 0.8f;
    echo.mix = 0.8f;
    master.setDelay(echo);
    ReverbSettings noRoom;
    // A reverb tail would also ring on after the delay is reset, and the last check could no
    // longer tell the two apart.
    noRoom.bypass = true;
    master.setReverb(noRoom);
    // The other stages as a fresh chain has them, whatever earlier edits left there.
    master.setEq(ParametricEqState {});
    master.setLimiter(LimiterSettings {});
    master.setCompressor(true, -6.0f, 1.0f, 8.0f, 200.0f, 0.0f, 3.0f, 1.0f);

    // The lookahead of the limiter still holds the first samples of a block.
    constexpr int settled = 128;
    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    block.setSample(0, 0, 1.0f);
    block.setSample(1, 0, 1.0f);
    master.process(block);
    // The second block goes in silent, so what is measured after it can only come from the impulse
    // of the first block.
    block.clear();
    master.process(block);
    ASSERT_GT(block.getMagnitude(settled, 512 - settled), 1.0e-3f) << "the echoes ring on before the reset";

    window->masterMixPanel.onResetDelay();
    block.clear();
    master.process(block);
    EXPECT_LT(block.getMagnitude(settled, 512 - settled), 1.0e-4f) << "nothing audible is left of the echoes";
}

TEST_F(MixPanelBindings, aLaneVolumeMovesTheOpenPanelsVolumeOfThatTrackOnly)
{
    auto& lane = window->lanes[1];
    // Reads the number the slider on the panel shows, which is separate from the gain in the mix.
    const auto panelVolume = [this] {
        return dynamic_cast<juce::Slider*>(window->stemMixPanel.findChildWithID("volume"))->getValue();
    };
    int reports = 0;
    // Takes the place of the window's own binding, so a report from the panel is counted here and
    // sets no gain. The next test builds a new window and with it the usual binding.
    window->stemMixPanel.onVolumeChanged = [&reports](TrackId, float) { ++reports; };
    window->stemPanelPart = -1;
    window->stemMixPanel.openForTrack(TrackId::Snare, "SNARE", {}, 0.0f);
    ASSERT_TRUE(window->stemMixPanel.isShown());

    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // next lines can check the outcome without a message loop.
    lane.volumeSlider.setValue(-7.0, juce::sendNotificationSync);
    EXPECT_EQ(stemGainDb(studio->mix, 1), -7.0f);
    EXPECT_EQ(panelVolume(), -7.0);
    EXPECT_EQ(reports, 0) << "the panel shows the level without setting it again";

    window->lanes[0].volumeSlider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(panelVolume(), -7.0) << "another track's lane leaves the panel alone";

    window->stemPanelPart = 2;
    lane.volumeSlider.setValue(-2.0, juce::sendNotificationSync);
    EXPECT_EQ(panelVolume(), -7.0) << "a panel on one of the track's parts shows that part's level";
    // The gains live in the shared processor, so both lanes return to 0 dB for the tests that
    // follow.
    window->lanes[0].volumeSlider.setValue(0.0, juce::sendNotificationSync);
    lane.volumeSlider.setValue(0.0, juce::sendNotificationSync);
}
