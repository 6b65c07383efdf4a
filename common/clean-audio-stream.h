#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An audio file as its decoder should see it: a clean header made by the header check,
    followed by the sample bytes taken from their place in the real file. Nothing else of
    the file (no metadata chunk, no byte past the samples the file holds) can be read. */
class CleanAudioStream final : public juce::InputStream
{
public:
    CleanAudioStream(juce::MemoryBlock header, std::unique_ptr<juce::InputStream> file, juce::int64 sampleBytesStart,
                     juce::int64 sampleBytes);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read(void* destination, int bytes) override;
    juce::int64 getPosition() override;
    bool setPosition(juce::int64 newPosition) override;

private:
    juce::MemoryBlock header;
    std::unique_ptr<juce::InputStream> file;
    juce::int64 sampleBytesStart;
    juce::int64 sampleBytes;
    juce::int64 position = 0;
};
