// A SoundFont as a user slot font or a downloaded instrument: parsed, built into regions and
// played, since the voices trust every index and sample point that the reader let through.
#include "instruments/sf2-synth.h"
#include "support/fuzz-files.h"

#include <array>

namespace
{
constexpr int kRenderFrames = 256;
constexpr int kPresetsPlayed = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::workFolder("soundfont");
    juce::String error;
    for (const auto rule : { sf2::AttenuationRule::standard, sf2::AttenuationRule::tenthScale })
    {
        auto font = sf2::loadFontData(data, size, rule, error);
        if (font == nullptr)
            return 0;

        sf2::Synthesiser synthesiser(font);
        synthesiser.setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, 0.0f);
        std::array<float, 2 * kRenderFrames> output {};
        const int presets = std::min(synthesiser.presetCount(), kPresetsPlayed);
        for (int preset = 0; preset < presets; ++preset)
        {
            const auto& header = font->presets[static_cast<size_t>(preset)];
            if (header.regionCount > 0)
                synthesiser.noteOn(preset, font->regions[static_cast<size_t>(header.firstRegion)].lowKey, 0.8f);
            synthesiser.noteOn(preset, 60, 1.0f);
            synthesiser.render(output.data(), kRenderFrames);
            synthesiser.noteOff(preset, 60);
            synthesiser.render(output.data(), kRenderFrames);
        }
    }
    return 0;
}
