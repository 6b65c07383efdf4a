#pragma once

#include "sounds/eight08-calibration.h"
#include "sounds/kit-sample-key.h"
#include "sounds/loaded-sample.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <vector>

/** Even an FX sample of the longest accepted length stays well below this; anything larger
    is not a one-shot and would only cost memory and time to decode. */
inline constexpr int64_t kLargestDecodedSampleBytes = 64 * 1024 * 1024;

/** The kit of the current song: one sample per drum role (and per "fxsample:" part id),
    plus the song fields it was made for, so playback can tell whether it is current. */
struct SongKit
{
    KitKeyMap<LoadedSample> samples;
    juce::String family;
    juce::String kitId;
    int seed = 0;
};

/** Song-kit audio the library has let go, kept until the live player has let go too. */
struct RetiredKitAudio
{
    // A song kit: its own generation. A sample cache: the song-kit generation current when it
    // was swapped out (its samples may sound in that kit or in any older one).
    uint64_t generation = 0;
    bool isSongKit = false;
    SongKit songKit;
    std::vector<LoadedSample> samples; // a cache's samples, one per audio buffer
};

/** One studio's store of drum samples: the built-in kits (decoded at load, or kit by kit when
    the library decodes on demand), an index of the user's own drum files (paths only), every
    sample decoded so far, the 808 candidates of the selection profile and the song kit. 808
    files are tuned by the studio's calibration store, whose lock is only ever taken inside
    this library's lock.

    Every member is guarded by lock. Loading, reloading and the song-kit choice take it
    themselves; the other readers must hold it. Playback must never wait on it: it reads
    through PlaybackReader, which only try-locks and never decodes. */
class DrumKitLibrary
{
public:
    /** A library that tunes its 808 files with calibration, which must outlive it. */
    explicit DrumKitLibrary(Eight08CalibrationStore& calibration) : eight08Calibration(calibration) {}

    /** Loads built-in kits, the user-kit index and the 808 selection profile once. A library
        that decodes on demand only lists the built-in kits' folders then (see below). */
    void ensureKitsLoaded();

    /** From the next load on, a built-in kit is decoded when a song-kit choice first needs it,
        or by decodePendingBuiltInKits: a start decodes the song's kit, not all of them. A
        reload decodes every kit again. */
    void decodeBuiltInKitsOnDemand();

    /** Decodes the listed built-in kit of that folder name, if it still waits. The caller
        holds lock. Never call from the audio thread. */
    void decodeBuiltInKit(juce::StringRef kit);

    /** Decodes every built-in kit that still waits, each outside the lock, and adds it under
        the lock in one short step; stops before the next kit once stopRequested says so. Any
        thread but the audio thread. */
    void decodePendingBuiltInKits(const std::function<bool()>& stopRequested = {});

    /** True while the built-in kit of that folder name is listed but not decoded: nothing of
        it may be picked yet. Allocates nothing; the caller holds lock. */
    bool isBuiltInKitPending(juce::StringRef kit) const;

    /** Loads everything again when the genre kit folders changed since the last load. The new
        kits load beside the current ones and take over in one swap, so readers wait only for
        the swap; the song kit stays as it is, and the song that plays keeps its drums. */
    void reloadKits();

    /** Moves the song kit into the retired list, leaving it empty. The caller holds lock. */
    void retireSongKit();

    /** Moves the samples of caches the library no longer reads into the retired list, each
        audio buffer once. The caller holds lock. */
    void retireSampleCaches(std::initializer_list<KitKeyMap<LoadedSample>*> caches);

    /** Takes out of the retired list what the live player can no longer be playing: every
        song kit but the one it holds, every cache swapped out before it took that kit, and
        every cached sample whose audio nobody else holds. The caller holds lock, and frees
        the result after it, never on the audio thread. */
    std::vector<RetiredKitAudio> takeReleasableKitAudio();

    /** Decodes, level-limits and tunes one file, or returns an empty sample; cached by path.
        The caller holds lock. Never call from the audio thread. */
    LoadedSample loadKitSample(const juce::String& path);

    void loadBuiltInKits();
    /** Lists the built-in kit folders as waiting, decoding nothing. */
    void listBuiltInKits();
    void indexUserKits();
    void readEight08SelectionProfile();

    juce::CriticalSection lock; // recursive, priority-inheriting
    KitKeyMap<LoadedSample> builtInSamples; // "<kit folder>|<file name without extension>"
    KitKeyMap<LoadedSample> sampleCache;    // full path
    KitKeyMap<std::vector<juce::String>> index; // "<genre>|<role>" ("*" any genre) to full paths
    SongKit songKit;
    uint64_t songKitGeneration = 0; // counts the song kits chosen, so a player can tell a new one
    // The song-kit generation the live player holds (0: none yet). The player stores it on
    // the audio thread whenever it takes a kit; the library reads it to know which of the
    // kits it let go may still be played.
    std::atomic<uint64_t> playerSongKitGeneration { 0 };
    // Song kits and sample caches the library let go while the live player may still hold
    // their audio: the player lets go on the audio thread and must never be the one that
    // frees it, so they wait here until its generation shows it no longer holds them.
    std::vector<RetiredKitAudio> retiredKitAudio;
    // "<genre>|<role>": the ordered, trimmed candidates of the user-kit pick, kept from its
    // first run so playback can repeat the pick without scoring or allocating.
    KitKeyMap<std::vector<juce::String>> rankedUserPaths;
    std::vector<juce::var> eight08Candidates;
    struct PendingKit
    {
        juce::String name;
        juce::File folder;
    };
    // The built-in kits of a load on demand that are not decoded yet, in folder order.
    std::vector<PendingKit> pendingBuiltInKits;
    bool decodesOnDemand = false;
    bool loaded = false;
    int64_t sig = 0;
    Eight08CalibrationStore& eight08Calibration;

    /** Read-only access for the audio thread: try-locks the library and, when that succeeds
        and the library is loaded, reads only what is already decoded. Holds the lock until
        it goes out of scope; it allocates nothing and never opens a file. */
    class PlaybackReader
    {
    public:
        explicit PlaybackReader(DrumKitLibrary& library);
        ~PlaybackReader();

        /** False when another thread holds the library (loading or choosing a kit): skip. */
        bool isReady() const { return ready; }

        /** The current song kit; only valid while isReady(). */
        const SongKit& songKit() const { return library.songKit; }

        /** The song kit's sample for a role or "fxsample:" id, or nullptr. */
        const LoadedSample* songKitSample(juce::StringRef key) const;

        /** The library itself, for the song-kit choice's readers; only valid while isReady(). */
        const DrumKitLibrary& heldLibrary() const { return library; }

        /** Tells the library that the live player now holds the song kit of this generation
            (and nothing of older ones); lock-free. */
        void acknowledgeSongKit(uint64_t generation) const;

        /** A sample decoded earlier for this path, or nullptr; never decodes. */
        const LoadedSample* cachedSample(const juce::String& path) const;

        PlaybackReader(const PlaybackReader&) = delete;
        PlaybackReader& operator=(const PlaybackReader&) = delete;

    private:
        DrumKitLibrary& library;
        bool locked = false;
        bool ready = false;
    };

    DrumKitLibrary(const DrumKitLibrary&) = delete;
    DrumKitLibrary& operator=(const DrumKitLibrary&) = delete;

private:
    void loadAll();
    /** Decodes one built-in kit folder into builtInSamples; the caller holds lock or owns
        the library alone. */
    void decodeBuiltInKitFolder(const juce::File& kitFolder);
};

/** The user kit folders that exist, in search order, without duplicates. */
juce::Array<juce::File> kitRootFolders();

/** kitRootFolders as seen by a program whose executable lives in programFolder. */
juce::Array<juce::File> kitRootFolders(const juce::File& programFolder);

/** The "DrumKits" and "Drum Samples kits" folders in the program's folder and the seven
    folders above it, nearest first, whether or not they exist. */
juce::Array<juce::File> kitFolderCandidatesAbove(const juce::File& programFolder);

/** <user application data>/Kits, whether or not it exists. */
juce::File userKitsFolder();

/** <user application data>/user_kits_path.txt: one kit folder per line. */
juce::File userKitsListFile();

/** Documents/VELTOR Tromz/Eight08Selection/profile.json. */
juce::File eight08SelectionProfileFile();

/** The folder whose kit-style sub-folders hold the built-in kits, or a non-existent File. */
juce::File builtInKitsFolder();

/** A cheap change signature of the genre "Kits" folders. */
int64_t kitFolderSignature();

/** The audio file extensions of user kits, lower-case with the dot, in search order. */
const juce::StringArray& userKitFileExtensions();
