/*
 * Plays notes through a fixed table of SoundFont slots and adds their sound to the caller's
 * buffers. prepare loads a master synthesiser into each empty slot, then gives every bus its own
 * copy of each loaded master; notes are started and rendered on those copies, so notes sent before
 * prepare do nothing. noteOn marks its bus and slot as active, and renderBus renders marked pairs
 * only, clearing a mark once the copy has no voice left. render and renderFont ignore the marks
 * and play bus 0.
 */
#include "instruments/open-instruments.h"

#include "common/paths.h"
#include "common/regular-file.h"
#include "instruments/font-store.h"

#include <cmath>

namespace
{
constexpr const char* kInstrumentsFolderName = "Instruments";
// Room for 2048 stereo frames, so renderFrames enlarges the buffer only for longer blocks.
constexpr int kMixBufferFloats = 4096;
constexpr double kLowestSampleRate = 8000.0;
// Equals -100 dB (20 * log10(0.00001)), the same floor noteOn applies after the conversion; the
// highest gain, 4, is about +12 dB.
constexpr float kLowestGain = 0.00001f;
constexpr float kHighestGain = 4.0f;
// noteOn has already refused zero and less, so this only lifts very soft notes: 0.0002 is played
// as 0.001.
constexpr float kSmallestVelocity = 0.001f;
// The square root of 2, which makes Q about 0.707; in a second-order low-pass that is the highest
// Q without a resonant peak.
constexpr double kGuitarInverseQ = 1.41421356237;
// Keeps the guitar cutoff below half the sample rate: at 44100 Hz the ceiling is 19845 Hz.
constexpr double kGuitarCutoffRateFraction = 0.45;

// Conditions left null or -1 take no part in the match. A row with an empty result still claims
// its presets: it ends the search with an invalid VoiceRef, which noteOn and noteOff ignore.
struct VoiceRule
{
    const char* id = nullptr;
    const char* idPrefix = nullptr;
    std::array<const char*, 3> categories {};
    int voiceKind = -1;
    OpenInstruments::VoiceRef result;
};

// First matching row wins; a row matches when any of its conditions holds.
constexpr VoiceRule kNone {};
// Moving a row can change the sound of a preset. "str-pizz" must stay above the "strings" row, or
// it would get preset 7 of font 2 instead of 8, and "mel-flute" must stay above the lead row,
// which gives no voice at all. As the conditions are alternatives, a preset of kind 12 gets the
// piano even when its category is "bass".
const std::array<VoiceRule, 31> kVoiceRules { {
    { "studio-grand", nullptr, {}, -1, { 4, 0 } },
    { "studio-steel", nullptr, {}, -1, { 5, 0 } },
    { "studio-clean", nullptr, {}, -1, { 6, 0 } },
    { "studio-distorted", nullptr, {}, -1, { 15, 0 } },
    { "studio-organ", nullptr, {}, -1, { 16, 0 } },
    { "studio-tenor-sax", nullptr, {}, -1, { 17, 0 } },
    { "studio-surge", nullptr, {}, -1, { 7, 0 } },
    { "studio-fifths", nullptr, {}, -1, { 8, 0 } },
    { "studio-choir", nullptr, {}, -1, { 9, 0 } },
    { "studio-sweep", nullptr, {}, -1, { 10, 0 } },
    { "studio-fm-electric", nullptr, {}, -1, { 11, 0 } },
    { "studio-kalimba", nullptr, {}, -1, { 12, 0 } },
    { "studio-finger-bass", nullptr, {}, -1, { 13, 0 } },
    { "studio-synth-strings", nullptr, {}, -1, { 14, 0 } },
    { "bass-log", nullptr, {}, -1, {} },
    { "trap-air-reed", nullptr, {}, -1, { 3, 0 } },
    { "trap-shadow-ensemble", nullptr, {}, -1, { 3, 1 } },
    { "trap-muted-mallet", nullptr, {}, -1, { 3, 2 } },
    { nullptr, "ref-", {}, -1, {} },
    { "str-pizz", nullptr, {}, -1, { 2, 8 } },
    { nullptr, nullptr, {}, 5, {} },
    { nullptr, "pno-", { "piano" }, 12, { 0, 0 } },
    { nullptr, "gtr-", { "guitar" }, 10, { 1, 0 } },
    { "mel-flute", nullptr, {}, -1, { 2, 11 } },
    { nullptr, nullptr, { "lead", "counter", "arp" }, -1, {} },
    { nullptr, nullptr, { "bass", "808" }, -1, { 2, 6 } },
    { nullptr, nullptr, { "strings" }, 11, { 2, 7 } },
    { nullptr, nullptr, { "bells" }, 7, { 2, 2 } },
    { nullptr, nullptr, { "pad" }, 9, { 2, 14 } },
    { nullptr, nullptr, {}, 8, { 2, 12 } },
    kNone,
} };

bool ruleMatches(const VoiceRule& rule, const juce::String& id, const juce::String& category, int voiceKind)
{
    // A row without conditions matches everything. Only the first category is looked at here, so a
    // row must fill its categories from the front.
    if (rule.id == nullptr && rule.idPrefix == nullptr && rule.categories[0] == nullptr && rule.voiceKind < 0)
        return true;
    if (rule.id != nullptr && id == rule.id)
        return true;
    if (rule.idPrefix != nullptr && id.startsWith(rule.idPrefix))
        return true;
    for (const auto* name : rule.categories)
        if (name != nullptr && category == name)
            return true;
    // The test for a negative kind keeps a row that names no kind from matching a preset whose
    // kind is also -1.
    return rule.voiceKind >= 0 && voiceKind == rule.voiceKind;
}

// The program's own folder does not move while it runs, so every engine of the process shares
// one look-up of it (finding the executable reads the file system).
const juce::File& builtInInstrumentsFolder()
{
    static const juce::File folder = paths::resourcesFolder().getChildFile(kInstrumentsFolderName);
    return folder;
}

// A name that stays inside the folder it is looked up in.
bool isPlainFileName(const juce::String& fileName)
{
    // Both separators are refused on every platform, so "a/b.sf2" and "..\b.sf2" fail alike; ".."
    // contains neither and needs its own test.
    return fileName.isNotEmpty() && ! fileName.containsAnyOf("/\\") && fileName != "..";
}

// Masters and bus copies both get their format here, which keeps their rate and global gain the
// same.
void setOutputFormat(sf2::Synthesiser& synthesiser, double sampleRate)
{
    synthesiser.setOutput(sf2::OutputMode::stereoInterleaved, sampleRate, OpenInstruments::kGlobalGainDb);
}
} // namespace

// Only the user's folder and the program's own Resources: never the working folder or
// folders above the program, where another user could plant a file.
OpenInstruments::OpenInstruments()
    : OpenInstruments(juce::Array<juce::File> { paths::studioDocumentsFolder().getChildFile(kInstrumentsFolderName),
                                                builtInInstrumentsFolder() })
{
}

// Loads nothing yet. The built-in folder is remembered even when it is not among the search
// folders, because loadSlotFrom uses it to recognise the program's own files.
OpenInstruments::OpenInstruments(juce::Array<juce::File> instrumentFolders)
    : searchFolders(std::move(instrumentFolders)),
      builtInFolder(builtInInstrumentsFolder())
{
}

// Releases the bus copies before the masters they were made from. Members are destroyed in reverse
// order of declaration, so without this body the masters would go first.
OpenInstruments::~OpenInstruments()
{
    for (auto& bus : busFonts)
        for (auto& copy : bus)
            copy.reset();
    for (auto& master : fonts)
        master.reset();
}

// Tests only that an entry exists, so a directory of that name is listed too; findInstrumentFile
// does the stricter check.
juce::Array<juce::File> OpenInstruments::copiesOf(const juce::String& fileName, const juce::Array<juce::File>& folders)
{
    juce::Array<juce::File> copies;
    if (! isPlainFileName(fileName))
        return copies;
    for (const auto& folder : folders)
        if (const auto candidate = folder.getChildFile(fileName); candidate.exists())
            copies.add(candidate);
    return copies;
}

juce::File OpenInstruments::findInstrumentFile(const juce::String& fileName) const
{
    for (const auto& copy : copiesOf(fileName, searchFolders))
        if (regularfile::isRegularFileWithin(copy, sf2::kLargestFontFileBytes))
            return copy;
    return {};
}

// Meant to be called before prepare, which keeps a slot that is already filled and copies its
// master to the buses. A bus that already has a copy for the slot keeps that copy.
bool OpenInstruments::loadSlot(FontId slot, const juce::String& fileName)
{
    return loadSlotFrom(slot, fileName, searchFolders);
}

// The slot is written only after a font has loaded, so a failed call leaves an earlier master in
// place.
bool OpenInstruments::loadSlotFrom(FontId slot, const juce::String& fileName, const juce::Array<juce::File>& folders)
{
    if (slot < 0 || slot >= kSlotCount || ! isPlainFileName(fileName))
        return false;
    // A damaged copy in the user's folder must not hide the one the program ships.
    for (const auto& folder : folders)
    {
        const auto copy = folder.getChildFile(fileName);
        // The program's own fonts never change while it runs, so every engine shares one load
        // of each, found once; a copy in the user's folder is read afresh, as the user may just
        // have replaced it.
        const bool builtIn = copy.isAChildOf(builtInFolder);
        // Only copies outside the built-in folder are checked on disk here; a missing built-in
        // file shows up below as a null font.
        if (! builtIn && ! copy.exists())
            continue;
        juce::String error;
        auto font = builtIn ? sf2::unchangingFontData(copy, sf2::AttenuationRule::tenthScale, error)
                            : sf2::loadFontData(copy, sf2::AttenuationRule::tenthScale, error);
        if (font == nullptr)
        {
            // A file that is simply absent is no error and goes unlogged; only one that exists but
            // does not load is reported.
            if (copy.exists())
                juce::Logger::writeToLog(kCopyNotLoadedLogText + copy.getFullPathName() + " (" + error + ")");
            continue;
        }
        auto master = std::make_unique<sf2::Synthesiser>(std::move(font));
        setOutputFormat(*master, sampleRate);
        fonts[(size_t) slot] = std::move(master);
        fontFiles[(size_t) slot] = copy.getFileName();
        return true;
    }
    return false;
}

// Can be called again, for example with a new rate: filled slots and existing copies stay, slots
// still empty are tried once more, and the output format is set again on everything. Masters must
// be loaded before makeBusCopies runs, as it copies only what is there.
void OpenInstruments::prepare(double rate)
{
    const juce::ScopedLock scoped(lock);
    // std::max returns its first argument when the comparison is false, so a NaN rate also becomes
    // 8000.
    sampleRate = std::max(kLowestSampleRate, rate);
    mixBuffer.resize(kMixBufferFloats);
    // A folder that is not there (often the user's) is looked at once, not once per slot.
    juce::Array<juce::File> folders;
    for (const auto& folder : searchFolders)
        if (folder.isDirectory())
            folders.add(folder);
    // Skipping filled slots is what preserves a font chosen earlier through loadSlot.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (fonts[(size_t) slot] == nullptr)
            loadSlotFrom(slot, instrument_slots::kSlots[(size_t) slot].fileName, folders);
    for (auto& master : fonts)
        if (master != nullptr)
            setOutputFormat(*master, sampleRate);
    makeBusCopies();
    for (auto& bus : busFonts)
        for (auto& copy : bus)
            if (copy != nullptr)
            {
                setOutputFormat(*copy, sampleRate);
                copy->setVoiceLimit(kVoicesPerCopy);
            }
}

// Counts the copies to be made first, so that one voice store of the right size can serve them
// all. With 18 loaded masters and no copies yet, that is 64 * 18 = 1152 copies and 1152 * 32 =
// 36864 voices.
void OpenInstruments::makeBusCopies()
{
    size_t missing = 0;
    for (const auto& bus : busFonts)
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (bus[(size_t) slot] == nullptr && fonts[(size_t) slot] != nullptr)
                ++missing;
    if (missing == 0)
        return;
    // Over a thousand copies, most of which never play a note: one store holds all their voices.
    const auto store = sf2::Synthesiser::makeVoiceStore(missing * kVoicesPerCopy);
    // The condition must stay the same as in the counting loop, since the store has room for
    // exactly the copies counted there.
    for (auto& bus : busFonts)
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (auto& copy = bus[(size_t) slot]; copy == nullptr && fonts[(size_t) slot] != nullptr)
                copy = fonts[(size_t) slot]->copy(store, kVoicesPerCopy);
}

bool OpenInstruments::hasFont(FontId slot) const { return fontFor(slot) != nullptr; }

// Returns the master, not the copies that sound on the buses; null for a slot out of range or
// without a font. The object stays owned by this class.
sf2::Synthesiser* OpenInstruments::fontFor(FontId slot) const
{
    return slot >= 0 && slot < kSlotCount ? fonts[(size_t) slot].get() : nullptr;
}

bool OpenInstruments::isReady() const
{
    for (const auto& master : fonts)
        if (master != nullptr)
            return true;
    return false;
}

bool OpenInstruments::hasNaturalLeads() const { return hasFont(instrument_slots::kPiano) || hasFont(instrument_slots::kGuitar); }

OpenInstruments::VoiceRef OpenInstruments::voiceForPreset(const juce::String& id, const juce::String& category, int voiceKind)
{
    // The last row matches everything, so the return after the loop is not reached. Example:
    // category "lead" with kind 9 and an id no row names stops at the lead row, before the pad row
    // is tried, and yields no voice.
    for (const auto& rule : kVoiceRules)
        if (ruleMatches(rule, id, category, voiceKind))
            return rule.result;
    return {};
}

bool OpenInstruments::isBusActive(int bus, FontId slot) const
{
    return busIsValid(bus) && slot >= 0 && slot < kSlotCount && busActive[(size_t) bus][(size_t) slot];
}

// The range tests come before the casts because a negative index would turn into a huge size_t.
// Null also stands for a slot whose font did not load or a bus that has no copies yet.
sf2::Synthesiser* OpenInstruments::busFont(int bus, FontId slot) const
{
    return busIsValid(bus) && slot >= 0 && slot < kSlotCount ? busFonts[(size_t) bus][(size_t) slot].get() : nullptr;
}

// Starts the note on the bus's copy, then adjusts only the voices this note started: one note can
// start several voices, and earlier notes may still be sounding in the same copy.
void OpenInstruments::noteOn(VoiceRef ref, int note, float velocity, int bus, float gain)
{
    auto* copy = ref.valid() ? busFont(bus, ref.font) : nullptr;
    if (copy == nullptr)
        return;
    const juce::ScopedLock scoped(lock);
    // Written as negated comparisons so that a NaN gain or velocity is refused as well.
    if (! (gain > 0.0f) || ! (velocity > 0.0f))
        return;
    // Without the mark renderBus would skip this copy and the note would not be heard there.
    busActive[(size_t) bus][(size_t) ref.font] = true;

    // Read before the note starts, because it is the number that note will receive; afterwards it
    // would belong to the next one.
    const auto serial = copy->nextNoteOnSerial();
    const auto key = juce::jlimit(0, 127, note);
    copy->noteOn(ref.preset, key, juce::jlimit(kSmallestVelocity, 1.0f, velocity));

    // Gain becomes decibels: 0.5 gives about -6 dB, and 10 is first limited to 4, about +12 dB.
    const auto gainDb = std::max(-100.0f, 20.0f * std::log10(juce::jlimit(kLowestGain, kHighestGain, gain)));
    const bool guitarSlot = ref.font == instrument_slots::kSteelGuitar || ref.font == instrument_slots::kCleanElectric;
    // The cutoff below is the larger of six times the note's frequency and a value from the touch.
    // Note 69 at velocity 0.5 gives 2640 Hz against 1800 + 10500 * 0.25 = 4425 Hz, so touch
    // decides; at note 93 the pitch gives 10560 Hz and wins.
    const auto level = juce::jlimit(0.0f, 1.0f, velocity);
    // Sampled guitars turn harsh on a full-range filter, so their brightness follows the
    // pitch and the touch.
    const auto guitarCutoff = std::max(6.0 * 440.0 * std::exp2((key - 69) / 12.0), 1800.0 + 10500.0 * level * level);
    for (int i = 0; i < copy->voiceCapacity(); ++i)
    {
        // The serial leaves out voices of earlier notes, whose gain would otherwise be changed a
        // second time.
        if (! copy->voiceIsPlaying(i) || copy->voiceNoteOnSerial(i) != serial)
            continue;
        copy->addVoiceGainDb(i, gainDb);
        const auto& region = copy->voiceRegion(i);
        // Regions that modulate their own filter keep it; a cutoff set once here would work
        // against that movement.
        if (guitarSlot && ! region.hasFilterModulation())
        {
            // Taking the smallest value means the filter can darken a region but not open it
            // beyond the font's own cutoff.
            const auto cutoff = std::min({ region.initialFilterCutoffHz(), guitarCutoff, kGuitarCutoffRateFraction * sampleRate });
            copy->setVoiceLowPass(i, cutoff / sampleRate, kGuitarInverseQ);
        }
    }
}

// Limits the note just as noteOn does, so a note 130 that was started as 127 is also released as
// 127. The active mark stays set, because the release tail still has to be rendered.
void OpenInstruments::noteOff(VoiceRef ref, int note, int bus)
{
    auto* copy = ref.valid() ? busFont(bus, ref.font) : nullptr;
    if (copy == nullptr)
        return;
    const juce::ScopedLock scoped(lock);
    copy->noteOff(ref.preset, juce::jlimit(0, 127, note));
}

void OpenInstruments::reset()
{
    const juce::ScopedLock scoped(lock);
    for (auto& bus : busFonts)
        for (auto& copy : bus)
            if (copy != nullptr)
                copy->reset();
    // Nothing is left to sound, so the marks are cleared here instead of by the next renderBus.
    for (auto& bus : busActive)
        bus.fill(false);
    for (auto& master : fonts)
        if (master != nullptr)
            master->reset();
}

// Leaves the active marks alone: renderBus must go on rendering the release tails and clears each
// mark when its copy falls silent.
void OpenInstruments::allNotesOff()
{
    const juce::ScopedLock scoped(lock);
    for (auto& bus : busFonts)
        for (auto& copy : bus)
            if (copy != nullptr)
                copy->allNotesOff();
    for (auto& master : fonts)
        if (master != nullptr)
            master->allNotesOff();
}

// Renders into the scratch buffer, left frames first and right frames after them: for 512 frames,
// floats 0 to 511 and 512 to 1023. The caller must have checked the sample range and that the
// buffer has a channel.
void OpenInstruments::renderFrames(sf2::Synthesiser& copy, FontId slot, juce::AudioBuffer<float>& buffer,
                                   int startSample, int numSamples)
{
    // Must come before the pointers are taken, as growing the vector can move its storage.
    if (mixBuffer.size() < (size_t) (2 * numSamples))
        mixBuffer.resize((size_t) (2 * numSamples));
    auto* mixLeft = mixBuffer.data();
    auto* mixRight = mixLeft + numSamples;
    copy.render(mixLeft, mixRight, numSamples);

    const auto gain = instrument_slots::kSlots[(size_t) slot].outputGain;
    auto* left = buffer.getWritePointer(0, startSample);
    // In a mono buffer both pointers name the same channel, so the two loops add left and right
    // together there.
    auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1, startSample) : left;
    for (int i = 0; i < numSamples; ++i)
        left[i] += mixLeft[i] * gain;
    for (int i = 0; i < numSamples; ++i)
        right[i] += mixRight[i] * gain;
}

// Returns true once the copy has been rendered, even if it was silent; false means the buffer was
// not touched.
bool OpenInstruments::renderFont(FontId slot, juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    auto* copy = busFont(0, slot);
    if (numSamples < 1 || copy == nullptr || buffer.getNumChannels() < 1
        || startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return false;
    const juce::ScopedLock scoped(lock);
    renderFrames(*copy, slot, buffer, startSample, numSamples);
    return true;
}

// Each renderFont call takes the lock for itself, so it is free between slots.
void OpenInstruments::render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        renderFont(slot, buffer, startSample, numSamples);
}

void OpenInstruments::renderBus(int bus, juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! busIsValid(bus) || numSamples < 1 || buffer.getNumChannels() < 1 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        auto* copy = busFonts[(size_t) bus][(size_t) slot].get();
        if (copy == nullptr || ! busActive[(size_t) bus][(size_t) slot])
            continue;
        renderFrames(*copy, slot, buffer, startSample, numSamples);
        // Checked after rendering, so the block in which the last voice ends is still heard. The
        // next noteOn sets the mark again.
        if (copy->activeVoiceCount() == 0)
            busActive[(size_t) bus][(size_t) slot] = false;
    }
}

// Reports three slots only: with piano and general MIDI loaded it reads "SF2 Piano+GM", and the
// other slots do not affect the text.
juce::String OpenInstruments::statusLine() const
{
    struct Named
    {
        FontId slot;
        const char* name;
    };
    static constexpr std::array<Named, 3> kNamed { { { instrument_slots::kPiano, "Piano" },
                                                    { instrument_slots::kGuitar, "Guitar" },
                                                    { instrument_slots::kGeneralMidi, "GM" } } };
    juce::StringArray loaded;
    for (const auto& named : kNamed)
        if (hasFont(named.slot))
            loaded.add(named.name);
    return loaded.isEmpty() ? juce::String("SF2 off") : "SF2 " + loaded.joinIntoString("+");
}
