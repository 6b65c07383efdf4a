/*
 * Plays one slot of the SoundFont bank as a PartVoice. The factory prepares the bank at the render
 * rate and refuses a slot without a font; otherwise the voice takes over the bank and keeps it for
 * its lifetime. In each block, audio is rendered up to a note's offset before that note is sent to
 * the bank.
 */
#include "instrument-service/built-in-part-voice.h"

#include "common/paths.h"
#include "instrument-service/render-job.h"
#include "instruments/open-instruments.h"

// The count in the header is kept by hand; a bank with another number of slots stops the build
// here.
static_assert(kBuiltInSlotCount == OpenInstruments::kSlotCount);

namespace
{
constexpr const char* kInstrumentsFolderName = "Instruments";
constexpr int kBus = 0;
constexpr float kNoteGain = 1.0f;
constexpr int kPreset = 0;

// The service runs from inside the Resources folder, so the slot files sit beside it;
// the user's own Instruments folder still comes first.
juce::Array<juce::File> serviceInstrumentFolders()
{
    const auto programFolder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    return { paths::studioDocumentsFolder().getChildFile(kInstrumentsFolderName),
             programFolder.getChildFile(kInstrumentsFolderName),
             paths::resourcesFolder().getChildFile(kInstrumentsFolderName) };
}

// One slot of the bank on bus 0. Notes are played between renders at their exact offsets.
class BuiltInPartVoice final : public PartVoice
{
public:
    BuiltInPartVoice(std::unique_ptr<OpenInstruments> bankToPlay, int slot)
        : bank(std::move(bankToPlay)), voice { slot, kPreset }
    {
    }

    int latencySamples() const override { return 0; }
    int workChannelCount() const override { return 2; }
    int outputChannelCount() const override { return 2; }

    // Splits the block at its events. With 512 samples and notes at 100 and 300 it renders 100,
    // 200 and then 212 samples, so each note starts on its own sample.
    void renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64) override
    {
        const int length = work.getNumSamples();
        int rendered = 0;
        for (const auto metadata : midi)
        {
            // An offset at or past the end becomes length: the whole block is rendered first and
            // the note sounds from the next one.
            const int position = juce::jlimit(0, length, metadata.samplePosition);
            // Events that share an offset need no audio between them, so an empty render is
            // skipped.
            if (position > rendered)
            {
                bank->render(work, rendered, position - rendered);
                rendered = position;
            }
            const auto message = metadata.getMessage();
            // JUCE reports a note-on with velocity 0 as a note-off, so it takes the second branch.
            // Controllers and pitch wheel take neither.
            if (message.isNoteOn())
                bank->noteOn(voice, message.getNoteNumber(), message.getFloatVelocity(), kBus, kNoteGain);
            else if (message.isNoteOff())
                bank->noteOff(voice, message.getNoteNumber(), kBus);
        }
        // Renders what follows the last event, or the whole block when there was none.
        if (length > rendered)
            bank->render(work, rendered, length - rendered);
    }

private:
    std::unique_ptr<OpenInstruments> bank;
    OpenInstruments::VoiceRef voice;
};
} // namespace

std::unique_ptr<PartVoice> makeBuiltInPartVoice(int slot, double rate, juce::String& failure)
{
    auto bank = std::make_unique<OpenInstruments>(serviceInstrumentFolders());
    bank->prepare(rate);
    if (!bank->hasFont(slot))
    {
        failure = servicemessage::kBuiltInNotInstalled;
        return nullptr;
    }
    failure.clear();
    return std::make_unique<BuiltInPartVoice>(std::move(bank), slot);
}
