/*
 * Finds drum-kit folders, decodes the built-in kits and indexes user samples by genre and role,
 * leaving their decoding for later. The first load runs under the library's lock, while reloads
 * and background decoding fill a separate staged library and take the lock only to move the result
 * in. Both built-in and user files pass through loadTunedKitSample, which levels, tunes and caches
 * them by path. Replaced audio goes to a retired list and is released once the generation reported
 * through PlaybackReader, or the buffer's owner count, shows that playback no longer needs it.
 */
#include "sounds/drum-kit-library.h"

#include "common/audio-file-reader.h"
#include "common/folder-listing.h"
#include "common/guarded-json.h"
#include "common/paths.h"
#include "common/regular-file.h"
#include "common/text-decoding.h"
#include "common/text-hash.h"
#include "genres/genre-folders.h"
#include "sounds/drum-classification.h"
#include "sounds/eight08-calibration.h"
#include "sounds/kit-tunings.h"
#include "sounds/sample-pitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>

namespace
{
constexpr const char* kUserKitsListFileName = "user_kits_path.txt";
constexpr const char* kDrumKitsEnvironmentVariable = "VELTOR_DRUM_KITS";
constexpr const char* kDrumSamplesKitsFolderName = "Drum Samples kits";
constexpr const char* kDrumKitsFolderName = "DrumKits";
// An installed program keeps the kits it ships with in a folder beside it or a few levels up.
constexpr int kFoldersSearchedAboveProgram = 8;
constexpr const char* kFxSamplesMarker = "/FX Samples/";
constexpr const char* kAnyGenre = "*";

// User files outside this size range are skipped before they are opened.
constexpr int64_t kSmallestIndexedFileBytes = 2000;
constexpr int64_t kLargestIndexedFileBytes = 12 * 1024 * 1024;
constexpr int64_t kLargestTextFileBytes = 4 * 1024 * 1024;

constexpr double kFxSampleSeconds = 12.0;
constexpr double kEight08Seconds = 6.0;
constexpr double kOneShotSeconds = 2.8;
constexpr double kOpenHatSeconds = 1.4;
constexpr double kShortHatSeconds = 0.55;

constexpr float kSilentPeak = 0.001f;
// Ceilings rather than levels to reach: louder samples are turned down, quieter ones keep their
// level.
constexpr float kEight08PeakTarget = 0.78f;
constexpr float kHatPeakTarget = 0.42f;
constexpr float kOtherPeakTarget = 0.72f;

// Folders of loops, stems, melodies and multi-sampled instruments hold no drum one-shots.
constexpr std::array<const char*, 10> kNotOneShotPathWords{
    "/midi", "midi pattern", "/stems", "analog one shot", "gameboy", "/melodies",
    "/melody", "/chants", "preset sample", "loop",
};

// The words describe folders of the kit itself; the folders above the kit root (a home
// named "loopmaster", a drive called "Melody") say nothing about the files in it. The
// leading separator lets "/midi" match a folder right below the root.
juce::String pathInsideKitRoot(const juce::File& file, const juce::File& root)
{
    return "/" + file.getRelativePathFrom(root);
}

bool isShortHat(const juce::String& role)
{
    return role == "hat_closed" || role == "hat_tick" || role == "hat_roll";
}

double longestIndexedSeconds(const juce::String& role)
{
    if (role == "808")
        return kEight08Seconds;
    if (role == "hat_open")
        return kOpenHatSeconds;
    if (isShortHat(role))
        return kShortHatSeconds;
    return kOneShotSeconds;
}

// The FX limit takes precedence over the 808 limit, but hats stay short in either case: a closed
// hat in an FX folder gets min(12.0, 0.55) = 0.55 seconds.
double longestLoadedSeconds(const juce::String& role, bool isFx)
{
    double limit = isFx ? kFxSampleSeconds : (role == "808" ? kEight08Seconds : kOneShotSeconds);
    if (isShortHat(role))
        limit = std::min(limit, kShortHatSeconds);
    if (role == "hat_open")
        limit = std::min(limit, kOpenHatSeconds);
    return limit;
}

float peakTargetFor(const juce::String& role)
{
    if (role == "808")
        return kEight08PeakTarget;
    if (role.startsWith("hat"))
        return kHatPeakTarget;
    return kOtherPeakTarget;
}

// Keeps the first occurrence, so the order of calls sets the order of the folders. Missing folders
// are dropped here, which also covers the empty File that folderFromText returns for unusable
// text.
void addFolderOnce(juce::Array<juce::File>& folders, const juce::File& folder)
{
    if (!folder.isDirectory())
        return;
    for (const auto& known : folders)
        if (known.getFullPathName() == folder.getFullPathName())
            return;
    folders.add(folder);
}

// Only absolute paths name a folder; anything else in the list file or the environment is ignored.
juce::File folderFromText(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    // Checked before the File is built, because juce::File expects an absolute path.
    if (trimmed.isEmpty() || !juce::File::isAbsolutePath(trimmed))
        return {};
    return juce::File(trimmed);
}

juce::String readSmallTextFile(const juce::File& file)
{
    return regularfile::readText(file, kLargestTextFileBytes).value_or(juce::String());
}

// Takes no lock: the caller holds the library's lock or owns a staged library nobody else sees. A
// failure returns a sample without audio and is not cached, so a later call tries the file again.
// The cache is keyed by path alone, so the tuning of the first successful load stays even if a
// later call passes another storedTuning.
LoadedSample loadTunedKitSample(DrumKitLibrary& library, const juce::String& path, const StoredTuning* storedTuning)
{
    auto& sampleCache = library.sampleCache;
    if (auto cached = sampleCache.find(path); cached != sampleCache.end())
        return cached->second;

    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    const juce::String role = drumRoleFromFileName(file);
    const bool isFx = path.contains(kFxSamplesMarker);
    const auto opened = audiofile::open(file, {kLargestDecodedSampleBytes, longestLoadedSeconds(role, isFx)});
    if (opened.reader == nullptr)
        return {};
    const juce::AudioFormatReader& reader = *opened.reader;

    const int length = static_cast<int>(reader.lengthInSamples);
    // Held by shared pointer, so the cached sample, the returned one and further copies use the
    // same buffer. The owner count later tells takeReleasableKitAudio whether anyone else still
    // has it.
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(static_cast<int>(reader.numChannels), length);
    if (!audiofile::decode(*opened.reader, *buffer))
        return {};

    // One peak is taken across the channels and one gain applied to them together, which keeps the
    // stereo balance.
    float peak = 0.0f;
    for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
        peak = std::max(peak, buffer->getMagnitude(channel, 0, length));
    if (peak > kSilentPeak)
    {
        const float target = peakTargetFor(role);
        // A snare peaking at 0.9 gets a gain of 0.72 / 0.9 = 0.8; one peaking at 0.5 is left
        // alone.
        if (peak > target)
            buffer->applyGain(target / peak);
    }

    LoadedSample sample;
    sample.audio = buffer;
    sample.sampleRate = reader.sampleRate;
    sample.path = path;
    sample.name = file.getFileNameWithoutExtension();

    // The order of the cases matters: an 808 takes its tuning from the calibration even when a
    // stored tuning was passed or the file lies in an FX folder. Other FX samples get no tuning,
    // and pitch detection runs only when no stored tuning exists.
    if (role == "808")
    {
        ensureEight08CalibrationLoaded(library.eight08Calibration);
        const Eight08Profile profile = lookupEight08Profile(library.eight08Calibration, path);
        sample.rootNote = profile.rootNote;
        sample.fineTuneCents = profile.fineTuneCents;
        sample.usableLow = profile.usableLow;
        sample.usableHigh = profile.usableHigh;
        sample.prefersGlide = profile.prefersGlide;
        sample.tuned = true;
    }
    else if (!isFx && storedTuning != nullptr)
    {
        applyStoredTuning(sample, *storedTuning);
    }
    else if (!isFx)
    {
        tuneSampleByPitch(sample);
    }

    // Stored only after levelling and tuning, so a cache hit returns a finished sample.
    sampleCache[path] = sample;
    return sample;
}
} // namespace

const juce::StringArray& userKitFileExtensions()
{
    static const juce::StringArray extensions{".wav", ".aif", ".aiff", ".flac"};
    return extensions;
}

juce::File userKitsFolder()
{
    return paths::userApplicationDataFolder().getChildFile(kKitsFolderName);
}

juce::File userKitsListFile()
{
    return paths::userApplicationDataFolder().getChildFile(kUserKitsListFileName);
}

juce::File eight08SelectionProfileFile()
{
    return paths::studioDocumentsFolder().getChildFile("Eight08Selection").getChildFile("profile.json");
}

// Returns an empty File when neither folder exists. The fallback is also one of the kit root
// folders, so its files can be both decoded as built-in kits and indexed as user samples.
juce::File builtInKitsFolder()
{
    const juce::File shipped = paths::resourcesFolder().getChildFile(kKitsFolderName);
    if (shipped.isDirectory())
        return shipped;
    if (userKitsFolder().isDirectory())
        return userKitsFolder();
    return {};
}

// Lists the nearest folders first, two per level and at most 16 in all, without testing whether
// they exist; addFolderOnce does that.
juce::Array<juce::File> kitFolderCandidatesAbove(const juce::File& programFolder)
{
    juce::Array<juce::File> candidates;
    juce::File folder = programFolder;
    for (int level = 0; level < kFoldersSearchedAboveProgram; ++level)
    {
        candidates.add(folder.getChildFile(kDrumKitsFolderName));
        candidates.add(folder.getChildFile(kDrumSamplesKitsFolderName));
        const juce::File parent = folder.getParentDirectory();
        // The file system's root is its own parent, so the climb ends there instead of adding the
        // same pair again.
        if (parent == folder)
            break;
        folder = parent;
    }
    return candidates;
}

juce::Array<juce::File> kitRootFolders()
{
    return kitRootFolders(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
}

// The order matters: files are indexed root by root, so paths from earlier folders come first in
// each index list. The environment variable leads, followed by the user's list file.
juce::Array<juce::File> kitRootFolders(const juce::File& programFolder)
{
    juce::Array<juce::File> folders;
    if (const auto fromEnvironment = textdecoding::environmentVariable(kDrumKitsEnvironmentVariable))
        addFolderOnce(folders, folderFromText(*fromEnvironment));

    juce::StringArray lines;
    lines.addLines(readSmallTextFile(userKitsListFile()));
    for (const auto& line : lines)
    {
        const juce::String trimmed = line.trim();
        // Lines starting with # in the list file are comments.
        if (trimmed.isNotEmpty() && !trimmed.startsWithChar('#'))
            addFolderOnce(folders, folderFromText(trimmed));
    }

    for (const auto& genreKits : listKitFolders())
        addFolderOnce(folders, genreKits);
    addFolderOnce(folders, paths::documentsFolder().getChildFile(kDrumSamplesKitsFolderName));
    addFolderOnce(folders, userKitsFolder());
    for (const auto& besideProgram : kitFolderCandidatesAbove(programFolder))
        addFolderOnce(folders, besideProgram);
    // On many systems this is the documents folder already added above, and addFolderOnce then
    // drops it.
    addFolderOnce(folders, juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                               .getChildFile("Documents")
                               .getChildFile(kDrumSamplesKitsFolderName));
    return folders;
}

// Condenses path, modification time and entry count of the folders from listKitFolders into one
// number, without reading the samples. The running value is mixed into each step, so the folder
// order counts too. The arithmetic is unsigned, so overflow wraps harmlessly, and an empty list
// gives 0.
int64_t kitFolderSignature()
{
    uint64_t signature = 0;
    for (const auto& folder : listKitFolders())
    {
        const auto modified = static_cast<uint64_t>(folderlisting::modificationTimeMilliseconds(folder));
        const uint64_t pathHash = texthash::hashText(folder.getFullPathName());
        const auto entries = static_cast<uint64_t>(folderlisting::countEntries(folder));
        signature = (17u * entries) ^ (pathHash + (modified ^ signature) * 131u);
    }
    return static_cast<int64_t>(signature);
}

// Holds the lock for the whole first load, so a second caller waits and then finds the library
// loaded. A PlaybackReader created meanwhile is simply not ready.
void DrumKitLibrary::ensureKitsLoaded()
{
    const juce::ScopedLock guard(lock);
    if (loaded)
        return;
    loadAll();
}

void DrumKitLibrary::reloadKits()
{
    // Computed before locking, because it reads the disk and would keep playback out meanwhile.
    const int64_t signature = kitFolderSignature();
    {
        const juce::ScopedLock guard(lock);
        if (loaded && sig == signature)
            return;
    }
    // Loading decodes every built-in kit and walks every user folder: done outside the lock,
    // playback and kit choices keep the current kits until the new ones are complete.
    DrumKitLibrary staged(eight08Calibration);
    staged.loadAll();
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
    // released first and the audio buffers are freed afterwards.
    std::vector<RetiredKitAudio> released;
    const juce::ScopedLock guard(lock);
    std::swap(builtInSamples, staged.builtInSamples);
    std::swap(sampleCache, staged.sampleCache);
    std::swap(index, staged.index);
    std::swap(rankedUserPaths, staged.rankedUserPaths);
    std::swap(eight08Candidates, staged.eight08Candidates);
    // The staged load has decoded its kits and left no pending ones, so a running
    // decodePendingBuiltInKits finds an empty list and ends.
    std::swap(pendingBuiltInKits, staged.pendingBuiltInKits);
    // Taken from the staged load, which computes it after its own walk, rather than from the value
    // compared above.
    sig = staged.sig;
    loaded = true;
    // Voices and the player may still hold the old kits' audio: it waits in the retired list.
    retireSampleCaches({&staged.builtInSamples, &staged.sampleCache});
    released = takeReleasableKitAudio();
    // The rest of the old library goes with staged, and what was released, after the lock.
}

// Must run under the lock and before songKitGeneration changes, since the retired kit is tagged
// with the current number and that tag is later compared with the one the player reported. It
// leaves an empty song kit behind.
void DrumKitLibrary::retireSongKit()
{
    RetiredKitAudio& retired = retiredKitAudio.emplace_back();
    retired.generation = songKitGeneration;
    retired.isSongKit = true;
    retired.songKit = std::move(songKit);
    songKit = SongKit{};
}

// Empties every entry of the given caches but leaves the keys. A built-in sample usually sits in
// both maps with one buffer: the first entry is moved to the retired list and the second cleared,
// which brings the owner count down to 1 if no song kit uses it.
void DrumKitLibrary::retireSampleCaches(std::initializer_list<KitKeyMap<LoadedSample>*> caches)
{
    // One entry per buffer, so that a buffer only the retired list holds has one owner.
    RetiredKitAudio retired;
    retired.generation = songKitGeneration;
    std::set<const juce::AudioBuffer<float>*> seen;
    for (auto* cache : caches)
        for (auto& [key, sample] : *cache)
        {
            if (sample.audio != nullptr && seen.insert(sample.audio.get()).second)
                retired.samples.push_back(std::move(sample));
            sample = LoadedSample{}; // moved out, or a second copy of a buffer kept above
        }
    if (!retired.samples.empty())
        retiredKitAudio.push_back(std::move(retired));
}

// Must be called with the lock held; the caller should let the result die after unlocking, since
// that is when the buffers are freed.
std::vector<RetiredKitAudio> DrumKitLibrary::takeReleasableKitAudio()
{
    // The player takes a kit and stores its generation while it holds the lock, as the
    // caller does now: the generation read here is the kit it holds until the next lock.
    const uint64_t playerGeneration = playerSongKitGeneration.load(std::memory_order_acquire);
    std::vector<RetiredKitAudio> released;
    RetiredKitAudio unshared;
    for (auto retired = retiredKitAudio.begin(); retired != retiredKitAudio.end();)
    {
        // A retired kit is no longer current, so the player can only hold the one it took;
        // a cache can still sound through the player's kit until the player takes a newer one.
        const bool releasable = retired->isSongKit ? retired->generation != playerGeneration
                                                   : retired->generation < playerGeneration;
        if (releasable)
        {
            released.push_back(std::move(*retired));
            // erase returns the next element, so this branch skips the increment at the end of the
            // loop.
            retired = retiredKitAudio.erase(retired);
            continue;
        }
        // Audio only this list holds can go now: nothing else can reach it to take a copy.
        auto& samples = retired->samples;
        // Moves the samples with other owners to the front and hands over the rest. An entry may
        // end up with no samples and stays listed until its generation allows its release.
        const auto shared = std::stable_partition(samples.begin(), samples.end(), [](const LoadedSample& sample) {
            return sample.audio.use_count() > 1;
        });
        std::move(shared, samples.end(), std::back_inserter(unshared.samples));
        samples.erase(shared, samples.end());
        ++retired;
    }
    if (!unshared.samples.empty())
        released.push_back(std::move(unshared));
    return released;
}

// Takes no lock and expects a library with an empty index, because indexUserKits appends without
// clearing. In on-demand mode the built-in kits are only listed, to be decoded one at a time
// later.
void DrumKitLibrary::loadAll()
{
    if (decodesOnDemand)
        listBuiltInKits();
    else
        loadBuiltInKits();
    indexUserKits();
    readEight08SelectionProfile();
    sig = kitFolderSignature();
    loaded = true;
}

void DrumKitLibrary::loadBuiltInKits()
{
    listBuiltInKits();
    // decodeBuiltInKitFolder does not touch the pending list, which keeps this iteration valid;
    // the list is cleared only afterwards.
    for (const auto& kit : pendingBuiltInKits)
        decodeBuiltInKitFolder(kit.folder);
    pendingBuiltInKits.clear();
}

void DrumKitLibrary::listBuiltInKits()
{
    pendingBuiltInKits.clear();
    const juce::File kits = builtInKitsFolder();
    if (!kits.isDirectory())
        return;
    for (const auto& kitFolder : folderlisting::subFoldersOf(kits))
        pendingBuiltInKits.push_back({kitFolder.getFileName(), kitFolder});
}

// Each decoded sample lands in two maps sharing one buffer: by path in sampleCache and by kit and
// sample name in builtInSamples. Files that yield no audio get no entry.
void DrumKitLibrary::decodeBuiltInKitFolder(const juce::File& kitFolder)
{
    const KitTunings tunings = readKitTunings(kitFolder);
    for (const auto& file : folderlisting::filesIn(kitFolder, {".wav"}))
    {
        LoadedSample sample = loadTunedKitSample(*this, file.getFullPathName(), tunings.find(file));
        if (sample.hasAudio())
            builtInSamples[kitIndexKey(kitFolder.getFileName(), file.getFileNameWithoutExtension())] = sample;
    }
}

// Has an effect only before the first load, because ensureKitsLoaded does nothing once the library
// is loaded.
void DrumKitLibrary::decodeBuiltInKitsOnDemand()
{
    const juce::ScopedLock guard(lock);
    decodesOnDemand = true;
}

bool DrumKitLibrary::isBuiltInKitPending(juce::StringRef kit) const
{
    return std::any_of(pendingBuiltInKits.begin(), pendingBuiltInKits.end(),
                       [kit](const PendingKit& pending) { return pending.name == kit; });
}

// Decodes the kit on the calling thread and takes no lock, so the caller must hold it. A kit that
// is not pending is ignored.
void DrumKitLibrary::decodeBuiltInKit(juce::StringRef kit)
{
    const auto pending = std::find_if(pendingBuiltInKits.begin(), pendingBuiltInKits.end(),
                                      [kit](const PendingKit& waiting) { return waiting.name == kit; });
    if (pending == pendingBuiltInKits.end())
        return;
    // Copied first, since erasing the entry invalidates the iterator.
    const juce::File folder = pending->folder;
    pendingBuiltInKits.erase(pending);
    decodeBuiltInKitFolder(folder);
}

// Works through the pending kits one by one and locks only to pick a kit and to store its samples.
// A stop request is honoured between kits, not in the middle of one.
void DrumKitLibrary::decodePendingBuiltInKits(const std::function<bool()>& stopRequested)
{
    for (;;)
    {
        PendingKit kit;
        {
            const juce::ScopedLock guard(lock);
            if (pendingBuiltInKits.empty())
                return;
            // The kit is copied but stays in the list while it is decoded, so a kit choice made
            // meanwhile can still find it and decode it at once.
            kit = pendingBuiltInKits.front();
        }
        if (stopRequested && stopRequested())
            return;
        // Decoded beside the library, so playback and kit choices never wait for the files.
        DrumKitLibrary staged(eight08Calibration);
        staged.decodeBuiltInKitFolder(kit.folder);
        const juce::ScopedLock guard(lock);
        // Searched again because the list may have changed while the lock was free; name and
        // folder must both match.
        const auto pending = std::find_if(pendingBuiltInKits.begin(), pendingBuiltInKits.end(), [&kit](const PendingKit& other) {
            return other.name == kit.name && other.folder == kit.folder;
        });
        // A choice decoded it meanwhile, or a reload decoded every kit afresh.
        if (pending == pendingBuiltInKits.end())
            continue;
        pendingBuiltInKits.erase(pending);
        // A file decoded here earlier (by path) keeps the audio it was decoded to.
        for (auto& [key, sample] : staged.builtInSamples)
        {
            // try_emplace leaves an existing entry alone, and the built-in map then takes whatever
            // the cache holds, so both maps share one buffer. An unused staged copy is freed with
            // staged, after the guard has unlocked.
            auto [cached, added] = sampleCache.try_emplace(sample.path, sample);
            builtInSamples[key] = cached->second;
        }
    }
}

// Runs the cheap tests on name, size and path before opening a file, as the walk may meet many.
// Only paths are stored; the audio is decoded when loadKitSample asks for it.
void DrumKitLibrary::indexUserKits()
{
    // Kit roots can lie inside one another, so the same file may be met twice; this set keeps it
    // from being listed twice under a key.
    std::set<std::pair<juce::String, juce::String>> listed;
    auto addToList = [this, &listed](const juce::String& key, const juce::String& path) {
        if (listed.emplace(key, path).second)
            index[key].push_back(path);
    };

    for (const auto& root : kitRootFolders())
    {
        for (const auto& file : folderlisting::filesBelow(root, userKitFileExtensions()))
        {
            // Skips hidden files, among them the "._" companions macOS writes beside real samples,
            // which would otherwise carry a usable name and extension.
            if (file.getFileName().startsWithChar('.'))
                continue;
            const int64_t bytes = file.getSize();
            if (bytes < kSmallestIndexedFileBytes || bytes > kLargestIndexedFileBytes)
                continue;
            const juce::String path = file.getFullPathName();
            const juce::String lowerPathInKit = pathInsideKitRoot(file, root).toLowerCase();
            // The words match anywhere in the lower-case path, file name included: "/Kit
            // A/Loops/Kick 01.wav" is skipped because it contains "loop".
            if (std::any_of(kNotOneShotPathWords.begin(), kNotOneShotPathWords.end(),
                            [&lowerPathInKit](const char* word) { return lowerPathInKit.contains(word); }))
                continue;
            const juce::String role = drumRoleFromFileName(file);
            if (role.isEmpty())
                continue;
            // The reader only proves that the file can be opened within the limits for its role
            // and is dropped at once.
            if (audiofile::open(file, {kLargestIndexedFileBytes, longestIndexedSeconds(role)}).reader == nullptr)
                continue;

            // Each file is listed under "*" as well as its own genres, so a kick tagged "trap" is
            // found through "*|kick" and "trap|kick".
            addToList(kitIndexKey(kAnyGenre, role), path);
            for (const auto& genre : genresFromKitPath(path))
                addToList(kitIndexKey(genre, role), path);
        }
    }
}

// A document without a "samples" array leaves the candidate list empty, and old entries are
// cleared first in either case.
void DrumKitLibrary::readEight08SelectionProfile()
{
    eight08Candidates.clear();
    const juce::var document = guardedjson::readFile(eight08SelectionProfileFile(), kLargestTextFileBytes);
    const juce::var& samples = document["samples"];
    if (const auto* entries = samples.getArray())
        for (const auto& entry : *entries)
            eight08Candidates.push_back(entry);
}

// The caller must hold the lock, as the cache may change. With no stored tuning passed, an
// uncached sample that is neither an 808 nor FX is tuned by pitch detection, while a built-in
// sample already cached keeps its tuning.
LoadedSample DrumKitLibrary::loadKitSample(const juce::String& path)
{
    return loadTunedKitSample(*this, path, nullptr);
}


// Tries the lock without waiting, so the playback thread is never held up by a load. If the lock
// is taken or the library is not loaded yet, lookups return null for this reader's lifetime.
// Pointers handed out are valid only while the reader exists, because its lock keeps the maps
// unchanged.
DrumKitLibrary::PlaybackReader::PlaybackReader(DrumKitLibrary& libraryToRead)
    : library(libraryToRead)
{
    locked = library.lock.tryEnter();
    ready = locked && library.loaded;
}

// Tests locked rather than ready: the lock may have been gained on a library that was not loaded,
// and it must still be released.
DrumKitLibrary::PlaybackReader::~PlaybackReader()
{
    if (locked)
        library.lock.exit();
}

const LoadedSample* DrumKitLibrary::PlaybackReader::songKitSample(juce::StringRef key) const
{
    if (!ready)
        return nullptr;
    auto found = library.songKit.samples.find(KitKeyPieces{key, {}, {}, {}});
    return found != library.songKit.samples.end() && found->second.hasAudio() ? &found->second : nullptr;
}

// The release store pairs with the acquire load in takeReleasableKitAudio. It should be called
// while this reader holds the lock and with the number of the kit just taken, since older audio
// may be freed on the strength of it.
void DrumKitLibrary::PlaybackReader::acknowledgeSongKit(uint64_t generation) const
{
    library.playerSongKitGeneration.store(generation, std::memory_order_release);
}

// Looks only in the cache and never decodes, so null can also mean that the file has not been
// loaded yet.
const LoadedSample* DrumKitLibrary::PlaybackReader::cachedSample(const juce::String& path) const
{
    if (!ready)
        return nullptr;
    auto found = library.sampleCache.find(path);
    return found != library.sampleCache.end() && found->second.hasAudio() ? &found->second : nullptr;
}
