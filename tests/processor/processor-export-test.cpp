/*
 * Runs exportSong from request to finished file and reads the result back. A test prepares a
 * processor with a short song or a published take, calls requestExport, pumps messages through
 * finished until the answer arrives, and then inspects the output. An empty message means success
 * and any other text is the reason for a refusal. Types 1 and 9 write a WAV here, 8 copies a cloud
 * take's files, and 3 matches no option.
 */
#include "processor/veltor-tromz-processor.h"

#include "processor/processor-test-support.h"
#include "project/full-export.h"
#include "support/export-test-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

using processortest::drainPool;
using processortest::pumpUntil;

namespace
{
// The song and its expected export length are both derived from these two values, so they can be
// changed together.
constexpr int kBars = 2;
constexpr int kBpm = 120;

/** Two bars of kicks, marked as a whole song so the export plays it as it is. */
Arrangement twoBarSong()
{
    // The kick is the song's only part, and the silence cases depend on that: with it muted,
    // nothing else can sound.
    Arrangement song;
    song.bpm = kBpm;
    song.bars = kBars;
    song.fullSong = true;
    labelTracks(song);
    addPart(song, TrackId::Kick, "Kick", "kick", 1.0f);
    // One kick on every beat, each half a beat long. Index 0 is the part just added, so the part
    // has to come before its notes.
    for (int beat = 0; beat < kBars * kBeatsPerBar; ++beat)
        addNote(song, TrackId::Kick, 0, beat * kTicksPerQuarter, kTicksPerQuarter / 2, 36, 110, -1.0f);
    return song;
}

/** What one exportSong call reported: whether done ran before the call returned, and its message. */
struct ExportOutcome
{
    bool answered = false;
    bool answeredAtOnce = false;
    juce::String message;
};

// The callback holds its own share of the outcome, so an answer that arrives after a test has
// stopped early still writes to live memory.
std::shared_ptr<ExportOutcome> requestExport(VeltorTromzProcessor& processor, const juce::File& destination, int type)
{
    auto outcome = std::make_shared<ExportOutcome>();
    processor.exportSong(destination, type, [outcome](juce::String message) {
        outcome->answered = true;
        outcome->message = message;
    });
    // Copied before any messages are pumped, so it is true only when exportSong answered inside
    // the call.
    outcome->answeredAtOnce = outcome->answered;
    return outcome;
}

// Assert this before reading the message: an outcome without an answer also has an empty message
// and would look like success.
bool finished(const std::shared_ptr<ExportOutcome>& outcome)
{
    return pumpUntil([&] { return outcome->answered; });
}

// The largest absolute sample over all channels, or 0 when there are none.
float peakOf(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max(peak, audio.getMagnitude(channel, 0, audio.getNumSamples()));
    return peak;
}

/** A processor with a short song, signed in, whose pool is idle when the test ends. */
struct ExportingProcessor
{
    ExportingProcessor()
    {
        // Start-up work ends first, so it cannot interfere with the song set next.
        drainPool(processor);
        processor.setSong(twoBarSong());
        // Any non-empty token counts as signed in for these exports.
        processor.account.token = "token";
    }
    // Runs before the processor member is destroyed, and also when a failed assertion leaves the
    // test early.
    ~ExportingProcessor() { drainPool(processor); }

    VeltorTromzProcessor processor;
};
} // namespace

TEST(ProcessorExport, refusalsAnswerBeforeTheCallReturnsAndClaimNothing)
{
    ExportingProcessor exporting;
    const auto folder = sandbox::freshFolder("export");
    auto& processor = exporting.processor;
    const auto destination = folder.getChildFile("mix.wav");

    auto unknownType = requestExport(processor, destination, 3);
    EXPECT_TRUE(unknownType->answeredAtOnce);
    EXPECT_EQ(unknownType->message, "Choose an export option from the Export menu.");

    processor.account.token = {};
    auto signedOut = requestExport(processor, destination, 9);
    EXPECT_TRUE(signedOut->answeredAtOnce);
    EXPECT_EQ(signedOut->message, "Please sign in before exporting.");

    // Still signed out, yet the answer is about the option: without a cloud take this type is
    // refused before sign-in matters.
    auto noCloudTake = requestExport(processor, folder.getChildFile("downloads"), 7);
    EXPECT_EQ(noCloudTake->message, "Choose an export option from the Export menu.");

    // A refusal that left this flag set would block every later export as already running.
    EXPECT_FALSE(processor.exportRunning.load());
    EXPECT_FALSE(destination.exists());
}

TEST(ProcessorExport, theComposedSongExportsWholeAndOneExportRunsAtATime)
{
    ExportingProcessor exporting;
    const auto folder = sandbox::freshFolder("export");
    auto& processor = exporting.processor;
    const auto destination = folder.getChildFile("mix.wav");

    auto first = requestExport(processor, destination, 9);
    EXPECT_FALSE(first->answeredAtOnce);
    // Requested before any messages are pumped, so the first export has to claim the processor
    // inside its own call, not when its work starts.
    auto second = requestExport(processor, folder.getChildFile("other.wav"), 1);
    EXPECT_TRUE(second->answeredAtOnce);
    EXPECT_EQ(second->message, "An export is already running.");

    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first->message, "");
    EXPECT_FALSE(processor.exportRunning.load());
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->audio.getNumSamples(), fullExportSongSamples(kBars, kBpm));
    EXPECT_EQ(wav->bitsPerSample, 24);
    // The right length alone would also fit a silent file, so some level is required too.
    EXPECT_GT(peakOf(wav->audio), 0.01f);

    // Succeeds only if the first export gave up its claim when it finished.
    auto again = requestExport(processor, folder.getChildFile("again.wav"), 1);
    EXPECT_FALSE(again->answeredAtOnce);
    ASSERT_TRUE(finished(again));
    EXPECT_EQ(again->message, "");
}

TEST(ProcessorExport, silencedTracksExportAsSilence)
{
    // The name labels a failure and also goes into the exported file's name.
    struct Case
    {
        const char* name;
        void (*silence)(VeltorTromzProcessor&);
    };
    const Case cases[] = {
        { "every stem at -100 dB",
          [](VeltorTromzProcessor& processor) {
              // -100 dB is a factor of at most 0.00001, a tenth of the 0.0001 limit checked below,
              // even for a full-scale kick.
              for (auto& gain : processor.mix.stemGainDb)
                  gain = -100.0f;
          } },
        { "a soloed vocal slot without a take",
          [](VeltorTromzProcessor& processor) {
              // A solo mutes everything else even though its own slot has nothing to play. Solo
              // flags are changed under the state lock.
              const juce::ScopedLock hold(processor.stateLock);
              processor.mix.solo.vocals[0] = true;
          } },
        { "the kick's only part soloed away by another track's solo",
          [](VeltorTromzProcessor& processor) {
              const juce::ScopedLock hold(processor.stateLock);
              // The snare has no part in this song, so its solo leaves only silence.
              processor.mix.solo.tracks[static_cast<size_t>(TrackId::Snare)] = true;
          } },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // Built anew for each case, so the mix changes of one do not carry over into the next.
        ExportingProcessor exporting;
        const auto folder = sandbox::freshFolder("export");
        testCase.silence(exporting.processor);
        const auto destination = folder.getChildFile(juce::String("silent-") + testCase.name + ".wav");
        auto outcome = requestExport(exporting.processor, destination, 1);
        ASSERT_TRUE(finished(outcome));
        // Silence is a valid result: the export succeeds and writes a file.
        ASSERT_EQ(outcome->message, "");
        const auto wav = exportfiles::readWav(destination);
        ASSERT_TRUE(wav.has_value());
        EXPECT_LT(peakOf(wav->audio), 1.0e-4f);
    }
}

TEST(ProcessorExport, aLoadedTakeExportsItsEditedMixAtItsOwnRate)
{
    ExportingProcessor exporting;
    const auto folder = sandbox::freshFolder("export");
    auto& processor = exporting.processor;
    // The take lasts a quarter of a second. Resampling to 44100 Hz would leave 11025 samples
    // instead of 12000, so the length check also guards the rate.
    constexpr double kTakeRate = 48000.0;
    constexpr int kTakeSamples = 12000;

    NeuralResult take;
    take.sampleRate = kTakeRate;
    // With a constant level, the expected output is 0.25 times the gain at any position.
    take.mix = std::make_shared<const juce::AudioBuffer<float>>(exportfiles::constantStereo(kTakeSamples, 0.25f));
    // One untouched part: the edited mix is then the take's own mix.
    InstrumentPart kick;
    kick.name = "KICK";
    kick.audio = take.mix;
    take.parts.push_back(kick);
    NeuralBeatEngine::LoadedTakeAudio loaded;
    // Copies the samples while the take still owns its mix; the take is moved away when it is
    // published.
    loaded.audio = *take.mix;
    loaded.sampleRate = kTakeRate;
    const auto takeFolder = folder.getChildFile("take");
    processor.neuralEngine.publishTake(std::move(take), takeFolder.getChildFile("beat.wav"), juce::var(), "ready",
                                       std::move(loaded));

    const auto destination = folder.getChildFile("edited.wav");
    // A loaded take exports without sign-in, although the same type is refused for a composed
    // song.
    processor.account.token = {};
    auto outcome = requestExport(processor, destination, 9);
    ASSERT_TRUE(finished(outcome));
    ASSERT_EQ(outcome->message, "");
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->sampleRate, kTakeRate);
    EXPECT_EQ(wav->audio.getNumSamples(), kTakeSamples);
    const float gain = processor.parameters.getRawParameterValue("gain")->load();
    // The export includes the gain parameter. Sample 6000, the middle, is far from both ends.
    EXPECT_NEAR(wav->audio.getSample(0, kTakeSamples / 2), 0.25f * gain, 1.0e-4f);
}

TEST(ProcessorExport, aCloudTakesStemsAndMidiAreCopiedIntoANewFolder)
{
    ExportingProcessor exporting;
    const auto folder = sandbox::freshFolder("export");
    auto& processor = exporting.processor;
    const auto takeFolder = folder.getChildFile("cloud-take");
    const auto tracks = takeFolder.getChildFile("cloud-tracks");
    ASSERT_TRUE(tracks.createDirectory());
    // Four bytes are enough because these files are copied, not decoded.
    tracks.getChildFile("drums.wav").replaceWithText("RIFF");
    tracks.getChildFile("notes.mid").replaceWithText("MThd");
    tracks.getChildFile("bass (approximate).mid").replaceWithText("MThd");

    auto info = std::make_unique<juce::DynamicObject>();
    auto render = std::make_unique<juce::DynamicObject>();
    render->setProperty("cloud_job", "gen_42");
    // The var takes over the released object and counts its references, so nothing here deletes
    // it.
    info->setProperty("render", juce::var(render.release()));
    // The result carries no audio: this export works from the render details and the folder beside
    // beat.wav.
    processor.neuralEngine.publishTake(NeuralResult(), takeFolder.getChildFile("beat.wav"), juce::var(info.release()),
                                       "ready");

    const auto destination = folder.getChildFile("VELTOR Beat downloads");
    auto outcome = requestExport(processor, destination, 8);
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->message, "");
    EXPECT_TRUE(destination.getChildFile("drums.wav").existsAsFile());
    EXPECT_TRUE(destination.getChildFile("notes.mid").existsAsFile());
    // Approximate MIDI is left out although it lies in the same folder as the copied files.
    EXPECT_FALSE(destination.getChildFile("bass (approximate).mid").exists());

    // The first export created this folder, so asking again is refused. The message is read
    // without pumping, so the refusal has to come inside the call.
    auto intoExisting = requestExport(processor, destination, 8);
    EXPECT_EQ(intoExisting->message, "Choose a new export folder.");
}
