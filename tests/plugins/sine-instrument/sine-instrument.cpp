#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr int kVoiceCount = 16;
constexpr int kProgramCount = 2;
constexpr std::array<const char*, kProgramCount> kProgramNames { "Full", "Half" };
constexpr std::array<float, kProgramCount> kProgramLevels { 1.0f, 0.5f };
} // namespace

// Plays one sine per held note at the note's pitch, with the note-on velocity (0..1) as
// its amplitude, so that a test can predict every sample. The phase advances before a
// sample is taken, so a note that starts at sample 0 is audible in that first sample.
// The saved state counts the notes played, so a test can see a state go in and come out,
// and may ask the instrument to hang in its first block.
class SineTestInstrument final : public juce::AudioProcessor
{
public:
    SineTestInstrument()
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Sine Test Instrument"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return kProgramCount; }
    int getCurrentProgram() override { return program; }
    void setCurrentProgram(int index) override { program = juce::jlimit(0, kProgramCount - 1, index); }
    const juce::String getProgramName(int index) override
    {
        return juce::isPositiveAndBelow(index, kProgramCount) ? kProgramNames[(size_t) index] : "";
    }
    void changeProgramName(int, const juce::String&) override {}

    void prepareToPlay(double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        voices = {};
    }

    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // A state that asks for it makes the instrument hang as a broken plug-in does:
        // its first block never returns.
        while (hangsInBlock)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        buffer.clear();
        int position = 0;
        for (const auto metadata : midi)
        {
            renderVoices(buffer, position, metadata.samplePosition);
            position = juce::jmax(position, metadata.samplePosition);
            handle(metadata.getMessage());
        }
        renderVoices(buffer, position, buffer.getNumSamples());
    }

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        juce::XmlElement state("SineTestState");
        state.setAttribute("notesPlayed", notesPlayed);
        state.setAttribute("program", program);
        copyXmlToBinary(state, destination);
    }

    void setStateInformation(const void* data, int size) override
    {
        if (auto state = getXmlFromBinary(data, size))
        {
            notesPlayed = state->getIntAttribute("notesPlayed");
            hangsInBlock = state->getBoolAttribute("hangsInBlock");
            setCurrentProgram(state->getIntAttribute("program"));
        }
    }

private:
    struct Voice
    {
        int note = -1;
        double phase = 0.0;
        double increment = 0.0;
        float level = 0.0f;
    };

    void handle(const juce::MidiMessage& message)
    {
        if (message.isNoteOn())
        {
            for (auto& voice : voices)
            {
                if (voice.note >= 0)
                    continue;
                voice.note = message.getNoteNumber();
                voice.phase = 0.0;
                voice.increment = juce::MathConstants<double>::twoPi
                                  * juce::MidiMessage::getMidiNoteInHertz(voice.note) / sampleRate;
                voice.level = message.getFloatVelocity() * kProgramLevels[(size_t) program];
                ++notesPlayed;
                return;
            }
        }
        else if (message.isNoteOff())
        {
            for (auto& voice : voices)
                if (voice.note == message.getNoteNumber())
                    voice.note = -1;
        }
    }

    void renderVoices(juce::AudioBuffer<float>& buffer, int start, int end)
    {
        for (auto& voice : voices)
        {
            if (voice.note < 0)
                continue;
            for (int i = start; i < end; ++i)
            {
                voice.phase += voice.increment;
                const auto value = (float) (voice.level * std::sin(voice.phase));
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.addSample(channel, i, value);
            }
        }
    }

    double sampleRate = 44100.0;
    std::array<Voice, kVoiceCount> voices {};
    int program = 0;
    int notesPlayed = 0;
    bool hangsInBlock = false;
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SineTestInstrument();
}
