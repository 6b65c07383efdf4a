// A vocal take WAV as the vocal bank reads it back.
#include "recording/vocal-bank-wav.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = fuzzfiles::writeInput(fuzzfiles::workFolder("vocal-take").getChildFile("take.wav"), data, size);
    juce::AudioBuffer<float> take;
    double sampleRate = 0.0;
    juce::ignoreUnused(readTakeWavFile(file, take, sampleRate));
    return 0;
}
