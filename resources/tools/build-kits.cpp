// Builds the studio's built-in drum kits: one folder per kit style, each holding WAV files
// named by drum role, converted from the Debian hydrogen-drumkits samples. Every style is
// tuned and shortened after its own drum settings, so kits that share source hits still
// sound like themselves. Usage: veltor-build-kits <hydrogen drumkits folder> <output Kits folder>

#include "common/atomic-wav-file.h"
#include "common/audio-file-reader.h"
#include "sounds/drum-classification.h"
#include "sounds/drum-kit-library.h"
#include "sounds/kit-styles.h"
#include "sounds/kit-tunings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace
{
constexpr double kOutputRate = 44100.0;
constexpr int kOutputBits = 24;
// Highest absolute sample value after normalise, a little below full scale at 1.0.
constexpr float kOutputPeak = 0.9f;
constexpr double kFadeSeconds = 0.02;
constexpr double kLongestSourceSeconds = 10.0; // only the start of a source is ever used
constexpr juce::int64 kLargestSourceBytes = 256 * 1024 * 1024;
constexpr int kEight08RootNote = 36; // the kit loader assumes C2 for an 808 file without a note name

// Which source hits each family of kit styles is built from.
enum class Palette
{
    Electronic,
    Dance,
    Breaks,
    Acoustic,
    World
};

struct PaletteOfStyle
{
    std::string_view style;
    Palette palette;
};

// Needs a row for each id that kitStyles() returns, spelled exactly alike, because main stops the
// whole build at a style it can't find here. The row count is part of the type: adding a row
// without raising 25 does not compile.
constexpr std::array<PaletteOfStyle, 25> kStylePalettes{{
    {"trap-modern", Palette::Electronic}, {"trap-retro", Palette::Electronic}, {"drill-modern", Palette::Electronic},
    {"hiphop-modern", Palette::Electronic}, {"hiphop-clean", Palette::Electronic}, {"jersey", Palette::Electronic},
    {"house-modern", Palette::Dance}, {"house-retro", Palette::Dance}, {"edm-modern", Palette::Dance},
    {"dnb-modern", Palette::Dance}, {"ukg", Palette::Dance},
    {"boom-retro", Palette::Breaks}, {"boom-modern", Palette::Breaks}, {"lofi-retro", Palette::Breaks},
    {"funk-retro", Palette::Breaks}, {"gospel-retro", Palette::Breaks}, {"rnb-retro", Palette::Breaks},
    {"rock-retro", Palette::Acoustic}, {"rock-modern", Palette::Acoustic}, {"pop-modern", Palette::Acoustic},
    {"country-kit", Palette::Acoustic}, {"rnb-modern", Palette::Acoustic},
    {"afro-modern", Palette::World}, {"amapiano", Palette::World}, {"reggaeton", Palette::World},
}};

// The one mapping table: output file (drum role and variant) to hydrogen source file.
struct KitSource
{
    Palette palette;
    // File name without the .wav ending. Its prefix also picks the shaping in shapeFor, while the
    // exact text 808 picks makeEight08 instead.
    std::string_view output;
    std::string_view source;
};

// In each palette the 808 row names the same source as the kick row, since makeEight08 takes its
// attack from that hit. Sources may repeat across palettes; outputs within one palette have to
// differ, or the later row overwrites the earlier file.
constexpr std::array kKitSources = std::to_array<KitSource>({
    {Palette::Electronic, "kick", "ElectricEmpireKit/EE_Kick_Low_1.flac"},
    {Palette::Electronic, "kick_2", "ElectricEmpireKit/EE_Kick_Hard_1.flac"},
    {Palette::Electronic, "kick_3", "ElectricEmpireKit/EE_Kick_Power.flac"},
    {Palette::Electronic, "snare", "ElectricEmpireKit/EE_Snare_1.flac"},
    {Palette::Electronic, "snare_2", "ElectricEmpireKit/EE_Snare_2.flac"},
    {Palette::Electronic, "clap", "ElectricEmpireKit/EE_Clap.flac"},
    {Palette::Electronic, "clap_2", "ElectricEmpireKit/EE_Clap_Hard.flac"},
    {Palette::Electronic, "rim", "ElectricEmpireKit/EE_Click.flac"},
    {Palette::Electronic, "hat_closed", "ElectricEmpireKit/EE_Hat_Cl_Bs.flac"},
    {Palette::Electronic, "hat_closed_2", "HardElectro1/Hard_CHH_01.flac"},
    {Palette::Electronic, "hat_open", "ElectricEmpireKit/EE_Hat_Op_Dirty.flac"},
    {Palette::Electronic, "hat_pedal", "ElectricEmpireKit/EE_Hat_Low.flac"},
    {Palette::Electronic, "hat_ride", "ElectricEmpireKit/EE_Hat_Ring_1.flac"},
    {Palette::Electronic, "perc", "ElectricEmpireKit/EE_Drum_1.flac"},
    {Palette::Electronic, "perc_2", "ElectricEmpireKit/EE_Drum_2.flac"},
    {Palette::Electronic, "conga", "ElectricEmpireKit/EE_Conga_1.flac"},
    {Palette::Electronic, "cowbell", "Gimme A Hand 1.0/Cowbell-Med.wav"},
    {Palette::Electronic, "shaker", "Gimme A Hand 1.0/Maraca-Med.wav"},
    {Palette::Electronic, "clave", "Gimme A Hand 1.0/Clave-Med.wav"},
    {Palette::Electronic, "808", "ElectricEmpireKit/EE_Kick_Low_1.flac"},

    {Palette::Dance, "kick", "HardElectro1/PowR_BD_1.flac"},
    {Palette::Dance, "kick_2", "HardElectro1/HardHse_K_02.flac"},
    {Palette::Dance, "snare", "HardElectro1/PowR_SN_1.flac"},
    {Palette::Dance, "clap", "HardElectro1/Clap_1.flac"},
    {Palette::Dance, "clap_2", "HardElectro1/Amp_Clap_1.flac"},
    {Palette::Dance, "rim", "Millo-Drums_v.1/stick_Woody.flac"},
    {Palette::Dance, "hat_closed", "HardElectro1/CHH_1.flac"},
    {Palette::Dance, "hat_closed_2", "HardElectro1/Hard_CHH_02.flac"},
    {Palette::Dance, "hat_open", "HardElectro1/Hard_Hse_OHH_1.flac"},
    {Palette::Dance, "hat_pedal", "HardElectro1/PowR_HH_1.flac"},
    {Palette::Dance, "hat_ride", "Millo-Drums_v.1/ride1.flac"},
    {Palette::Dance, "perc", "ElectricEmpireKit/EE_Drum_1.flac"},
    {Palette::Dance, "conga", "ElectricEmpireKit/EE_Conga_2.flac"},
    {Palette::Dance, "cowbell", "Millo-Drums_v.1/misc_Cowbell.flac"},
    {Palette::Dance, "shaker", "Gimme A Hand 1.0/Tambourine-Med.wav"},
    {Palette::Dance, "clave", "Gimme A Hand 1.0/Clave-Hard.wav"},
    {Palette::Dance, "808", "HardElectro1/PowR_BD_1.flac"},

    {Palette::Breaks, "kick", "VariBreaks/VP Kick 1.flac"},
    {Palette::Breaks, "kick_2", "VariBreaks/VP Kick 2.flac"},
    {Palette::Breaks, "snare", "VariBreaks/VP Snare 1.flac"},
    {Palette::Breaks, "snare_2", "VariBreaks/VP Snare 2.flac"},
    {Palette::Breaks, "clap", "Gimme A Hand 1.0/HandClap-Med.wav"},
    {Palette::Breaks, "rim", "ColomboAcousticDrumkit/stick-rim-9.flac"},
    {Palette::Breaks, "hat_closed", "VariBreaks/VP Hat 1 Cl.flac"},
    {Palette::Breaks, "hat_closed_2", "VariBreaks/VP Hat 2 Cl.flac"},
    {Palette::Breaks, "hat_open", "VariBreaks/VP Hat 1 Op.flac"},
    {Palette::Breaks, "hat_pedal", "VariBreaks/VP Hat 1 Pd.flac"},
    {Palette::Breaks, "hat_ride", "Millo-Drums_v.1/ride2.flac"},
    {Palette::Breaks, "perc", "VariBreaks/VP Tom Mid.flac"},
    {Palette::Breaks, "perc_2", "VariBreaks/VP Tom Hi.flac"},
    {Palette::Breaks, "conga", "Gimme A Hand 1.0/BongoHi-Med.wav"},
    {Palette::Breaks, "cowbell", "Gimme A Hand 1.0/Cowbell-Soft.wav"},
    {Palette::Breaks, "shaker", "Gimme A Hand 1.0/Tambourine-Soft.wav"},
    {Palette::Breaks, "clave", "Gimme A Hand 1.0/Clave-Soft.wav"},
    {Palette::Breaks, "808", "VariBreaks/VP Kick 1.flac"},

    {Palette::Acoustic, "kick", "The Black Pearl 1.0/PearlKick-Hard.wav"},
    {Palette::Acoustic, "kick_2", "The Black Pearl 1.0/PearlKick-Med.wav"},
    {Palette::Acoustic, "snare", "The Black Pearl 1.0/PearlSnare-Hard.wav"},
    {Palette::Acoustic, "snare_2", "The Black Pearl 1.0/PearlSnareRimshot-Med.wav"},
    {Palette::Acoustic, "clap", "Gimme A Hand 1.0/HandClap-Hard.wav"},
    {Palette::Acoustic, "rim", "The Black Pearl 1.0/PearlSideStick-Med.wav"},
    {Palette::Acoustic, "hat_closed", "ForzeeStereo/HiHatClosed-2.wav"},
    {Palette::Acoustic, "hat_closed_2", "ColomboAcousticDrumkit/hihat-closed-1.flac"},
    {Palette::Acoustic, "hat_open", "ForzeeStereo/HiHatOpen-1.wav"},
    {Palette::Acoustic, "hat_pedal", "ForzeeStereo/HiHatFoot-2.wav"},
    {Palette::Acoustic, "hat_ride", "ForzeeStereo/RideBow-1.wav"},
    {Palette::Acoustic, "perc", "The Black Pearl 1.0/PearlTom1-Med.wav"},
    {Palette::Acoustic, "perc_2", "The Black Pearl 1.0/PearlTomFloor-Med.wav"},
    {Palette::Acoustic, "conga", "Gimme A Hand 1.0/BongoLo-Med.wav"},
    {Palette::Acoustic, "cowbell", "The Black Pearl 1.0/Cowbell-Med.wav"},
    {Palette::Acoustic, "shaker", "Gimme A Hand 1.0/Tambourine-Med.wav"},
    {Palette::Acoustic, "clave", "Gimme A Hand 1.0/WoodBlock-Med.wav"},
    {Palette::Acoustic, "808", "The Black Pearl 1.0/PearlKick-Hard.wav"},

    {Palette::World, "kick", "ElectricEmpireKit/EE_Kick_Lite_1.flac"},
    {Palette::World, "kick_2", "circAfrique v4/Dununba1 Head Hit.wav"},
    {Palette::World, "snare", "ElectricEmpireKit/EE_Snare_Ring.flac"},
    {Palette::World, "snare_2", "circAfrique v4/Djembe1 Slap.wav"},
    {Palette::World, "clap", "ElectricEmpireKit/EE_Clap.flac"},
    {Palette::World, "rim", "Gimme A Hand 1.0/WoodBlock-Med.wav"},
    {Palette::World, "hat_closed", "ElectricEmpireKit/EE_Hat_Cl_Dirty.flac"},
    {Palette::World, "hat_open", "ElectricEmpireKit/EE_Hat_Op_Phaser.flac"},
    {Palette::World, "hat_pedal", "ElectricEmpireKit/EE_Hat_Low.flac"},
    {Palette::World, "hat_ride", "The Black Pearl 1.0/PaisteBell-Med.wav"},
    {Palette::World, "perc", "circAfrique v4/Djembe1 Tone.wav"},
    {Palette::World, "perc_2", "circAfrique v4/Kenkeni1 Bell Hit.wav"},
    {Palette::World, "conga", "circAfrique v4/Djembe2 Tone.wav"},
    {Palette::World, "cowbell", "circAfrique v4/Sangban1 Bell Hit.wav"},
    {Palette::World, "shaker", "Gimme A Hand 1.0/Maraca-Med.wav"},
    {Palette::World, "clave", "Gimme A Hand 1.0/Clave-Med.wav"},
    {Palette::World, "808", "ElectricEmpireKit/EE_Kick_Lite_1.flac"},
});

// How a style shapes one hit: transposition in semitones and the longest length kept. The
// lengths stay inside the kit loader's limits (closed hats 0.55 s, open hats 1.4 s, 808s 6 s,
// everything else 2.8 s).
struct Shape
{
    // Positive values play the source faster, which raises the pitch and shortens the hit; 0
    // leaves the pitch alone.
    double semitones = 0.0;
    double seconds = 2.5;
};

// Turns the ratio of value to reference into semitones, 12 per doubling, held within plus or minus
// limit. With a reference of 56, a value of 60 gives about 1.19 semitones, while 112 would give 12
// and is cut to the kick's limit of 4. Negative values have no logarithm and must not be passed.
double semitonesFrom(double value, double reference, double limit)
{
    return std::clamp(12.0 * std::log2(value / reference), -limit, limit);
}

// Picks the shape by the start of the output name, so kick, kick_2 and kick_3 are treated alike
// and the first matching branch wins. The 808 doesn't come through here, because main sends it to
// makeEight08.
Shape shapeFor(std::string_view output, const KitStyle& style)
{
    auto startsWith = [output](std::string_view prefix) { return output.substr(0, prefix.size()) == prefix; };
    // A kickFreq of 56 means no transposition. The floor catches short decays: kickDecay 0.1 gives
    // 0.22 s, raised to 0.3 s.
    if (startsWith("kick"))
        return {semitonesFrom(style.kickFreq, 56.0, 4.0), std::max(0.3, style.kickDecay * 2.2)};
    if (startsWith("snare") || startsWith("clap") || startsWith("rim"))
        return {semitonesFrom(style.snareFreq, 195.0, 3.0), std::max(0.25, style.snareDecay * 3.0)};
    if (startsWith("hat_closed") || startsWith("hat_pedal"))
        return {semitonesFrom(style.hatTone, 0.75, 3.0), 0.5};
    if (startsWith("hat_open"))
        return {semitonesFrom(style.hatTone, 0.75, 3.0), 1.3};
    if (startsWith("hat_ride"))
        return {semitonesFrom(style.hatTone, 0.75, 2.0), 2.5};
    if (startsWith("perc") || startsWith("conga"))
        return {semitonesFrom(style.percFreq, 650.0, 3.0), std::max(0.3, style.percDecay * 4.0)};
    // Cowbell, shaker and clave end up here: they keep their recorded pitch in every style and
    // last at most 1.5 s.
    return {0.0, 1.5};
}

// Decodes the first ten seconds of a source, in mono or stereo. Failure to open or decode gives an
// empty buffer, which main recognises by its zero samples; sampleRate is then left as the caller
// set it.
juce::AudioBuffer<float> readSource(const juce::File& file, double& sampleRate)
{
    const auto opened = audiofile::open(file, {.largestFileBytes = kLargestSourceBytes});
    if (opened.reader == nullptr)
        return {};
    const juce::AudioFormatReader& reader = *opened.reader;
    const int channels = static_cast<int>(std::min(reader.numChannels, 2u));
    // The shorter of file length and ten seconds is chosen in 64 bits before narrowing, so a very
    // long file can't overflow the int. At 48000 Hz the cap is 480000 samples.
    const int length = static_cast<int>(std::min<juce::int64>(reader.lengthInSamples, static_cast<juce::int64>(reader.sampleRate * kLongestSourceSeconds)));
    juce::AudioBuffer<float> buffer(channels, length);
    if (!audiofile::decode(*opened.reader, buffer))
        return {};
    sampleRate = reader.sampleRate;
    return buffer;
}

// Resamples to the output rate, transposed by semitones (a plain speed change, as a sampler
// would play it), and keeps at most the given length with a short fade at the cut.
juce::AudioBuffer<float> reshape(const juce::AudioBuffer<float>& source, double sourceRate, const Shape& shape)
{
    // Source samples consumed per output sample. A 48000 Hz file at 0 semitones gives about 1.088,
    // and 12 semitones up doubles that.
    const double speed = sourceRate / kOutputRate * std::pow(2.0, shape.semitones / 12.0);
    // This form of the interpolator's process is not told how long the input is, so the output
    // length has to be bounded here. Four source samples are held back as a margin for the
    // neighbours it reads: 44104 samples at speed 1 allow 44100.
    const int available = static_cast<int>(std::floor((source.getNumSamples() - 4) / speed));
    const int length = std::max(1, std::min(available, static_cast<int>(shape.seconds * kOutputRate)));
    juce::AudioBuffer<float> result(source.getNumChannels(), length);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
    {
        // The interpolator remembers recent input and its fractional position between calls, so
        // each channel needs a fresh one; a shared one would carry the end of the left channel
        // into the right.
        juce::LagrangeInterpolator interpolator;
        interpolator.process(speed, source.getReadPointer(channel), result.getWritePointer(channel), length);
    }
    // The 20 ms fade is 882 samples, or the whole hit if that is shorter. It runs at the end even
    // when the source finished before the length limit.
    const int fade = std::min(length, static_cast<int>(kFadeSeconds * kOutputRate));
    result.applyGainRamp(length - fade, fade, 1.0f, 0.0f);
    return result;
}

// An 808: a saturated sine at C2 with a short downward pitch sweep, the style's decay and
// drive, under the first hit of the palette's kick for its attack.
juce::AudioBuffer<float> makeEight08(const juce::AudioBuffer<float>& kick, double kickRate, const KitStyle& style)
{
    const double rootHz = 440.0 * std::pow(2.0, (kEight08RootNote - 69) / 12.0);
    // A kickDecay of 0.4 gives 1.8 s. The lower bound of 1.2 s also guarantees room for the 50 ms
    // fade below.
    const double seconds = std::clamp(style.kickDecay * 4.5, 1.2, 2.8);
    const int length = static_cast<int>(seconds * kOutputRate);
    // A third of the length as time constant brings the envelope down to about 5 percent (e to the
    // minus 3) by the end, so the final fade has little left to remove.
    const double decay = seconds / 3.0;
    // Must stay above zero, because the loop divides by tanh(drive).
    const double drive = std::max(0.5, static_cast<double>(style.kickDrive));
    juce::AudioBuffer<float> result(1, length);
    // The phase is summed step by step from the momentary frequency. Computing it as frequency
    // times t would give the wrong pitch while the sweep is running.
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / kOutputRate;
        // With kickSweep 1 the pitch starts at 1.6 times the root, about 105 Hz, and has fallen to
        // about 80 Hz after 25 ms on its way to 65.4 Hz.
        const double frequency = rootHz * (1.0 + 0.6 * style.kickSweep * std::exp(-t / 0.025));
        phase += juce::MathConstants<double>::twoPi * frequency / kOutputRate;
        const double body = std::sin(phase) * std::exp(-t / decay);
        // Dividing by tanh(drive) keeps a full-level body at 1.0 whatever the drive, so drive
        // changes the shape, not the peak. At drive 2 a body of 0.5 becomes about 0.79.
        result.setSample(0, i, static_cast<float>(std::tanh(drive * body) / std::tanh(drive)));
    }

    // Takes 30 ms of the kick at its own pitch. reshape fades the last 20 ms, so the attack blends
    // into the sine without a step.
    const juce::AudioBuffer<float> attack = reshape(kick, kickRate, {0.0, 0.03});
    const float attackGain = 0.35f * std::clamp(style.kickClick, 0.1f, 1.0f);
    // The 808 is mono, so only the kick's first channel is mixed in; a kick shorter than 30 ms
    // ends the loop sooner.
    for (int i = 0; i < std::min(length, attack.getNumSamples()); ++i)
        result.addSample(0, i, attackGain * attack.getSample(0, i));
    const int fade = static_cast<int>(0.05 * kOutputRate);
    result.applyGainRamp(length - fade, fade, 1.0f, 0.0f);
    return result;
}

// Scales all channels by one gain, which keeps the stereo balance; a peak of 0.45 is doubled. Near
// silence, at 0.0001 or less, is left alone, so there is no division by zero and no amplified
// noise. It has to run before writeWav, since the 808's sine plus attack can exceed 1.0 in the
// float buffer.
void normalise(juce::AudioBuffer<float>& buffer)
{
    const float peak = buffer.getMagnitude(0, buffer.getNumSamples());
    if (peak > 0.0001f)
        buffer.applyGain(kOutputPeak / peak);
}

bool writeWav(const juce::File& target, const juce::AudioBuffer<float>& audio)
{
    return atomicfile::replaceWithWav(target, audio, audio.getNumChannels(), kOutputRate, kOutputBits);
}

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown id.
const PaletteOfStyle* paletteOf(std::string_view style)
{
    for (const auto& row : kStylePalettes)
        if (row.style == style)
            return &row;
    return nullptr;
}

// Tunes the kit's hits exactly as the kit loader does and keeps the result beside them. The
// 808 is tuned by its calibration at load, never measured, so it is left out.
bool writeTunings(const juce::File& folder, const juce::StringArray& fileNames)
{
    Eight08CalibrationStore noCalibration;
    DrumKitLibrary loader(noCalibration);
    const juce::ScopedLock guard(loader.lock);
    std::vector<LoadedSample> samples;
    for (const auto& name : fileNames)
        if (const juce::File file = folder.getChildFile(name); drumRoleFromFileName(file) != "808")
            samples.push_back(loader.loadKitSample(file.getFullPathName()));
    return writeKitTunings(folder, samples);
}

int fail(const juce::String& message)
{
    std::fprintf(stderr, "veltor-build-kits: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

// Builds the kits one after another and stops at the first failure, leaving the files written so
// far in place. For each kit the order matters: hits first, then the tunings made from those
// files, then the removal of leftovers. Folders of styles that kitStyles() no longer returns are
// not touched.
int main(int argc, char* argv[])
{
    if (argc != 3)
        return fail("usage: veltor-build-kits <hydrogen drumkits folder> <output Kits folder>");
    const juce::File sources(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (!sources.isDirectory())
        return fail("no drum kits at " + sources.getFullPathName() + " (install the Debian package hydrogen-drumkits)");
    if (!output.createDirectory())
        return fail("cannot create " + output.getFullPathName());

    int written = 0;
    for (const auto& style : kitStyles())
    {
        const PaletteOfStyle* palette = paletteOf(style.id);
        if (palette == nullptr)
            return fail(juce::String("kit style without a palette: ") + style.id);
        const juce::File folder = output.getChildFile(style.id);
        if (!folder.createDirectory())
            return fail("cannot create " + folder.getFullPathName());

        // Serves twice: as the list of files to tune, then as the list of files to keep.
        juce::StringArray producedNames;
        for (const auto& row : kKitSources)
        {
            if (row.palette != palette->palette)
                continue;
            const juce::String sourcePath(row.source.data(), row.source.size());
            const juce::String outputName(row.output.data(), row.output.size());
            double sourceRate = 0.0;
            const juce::AudioBuffer<float> source = readSource(sources.getChildFile(sourcePath), sourceRate);
            if (source.getNumSamples() == 0)
                return fail("cannot read " + sources.getChildFile(sourcePath).getFullPathName());

            // The source's part differs: for an 808 it only supplies the attack, otherwise it is
            // the hit itself.
            juce::AudioBuffer<float> hit = outputName == "808" ? makeEight08(source, sourceRate, style)
                                                               : reshape(source, sourceRate, shapeFor(row.output, style));
            normalise(hit);
            const juce::File target = folder.getChildFile(outputName + ".wav");
            if (!writeWav(target, hit))
                return fail("cannot write " + target.getFullPathName());
            producedNames.add(target.getFileName());
            ++written;
        }
        // The loader reads the finished WAVs back from the folder, so all of them have to be
        // written by now.
        if (!writeTunings(folder, producedNames))
            return fail("cannot write " + folder.getChildFile(kKitTuningsFileName).getFullPathName());
        // Added only after writeTunings, which would otherwise try to load it as a sample, and
        // before the clean-up, which would otherwise delete it.
        producedNames.add(kKitTuningsFileName);
        // Files left from an older table would otherwise linger as extra variants.
        for (const auto& stale : folder.findChildFiles(juce::File::findFiles, false, "*"))
            if (!producedNames.contains(stale.getFileName()))
                stale.deleteFile();
    }
    std::printf("veltor-build-kits: wrote %d samples into %s\n", written, output.getFullPathName().toRawUTF8());
    return 0;
}
