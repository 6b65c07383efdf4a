#pragma once

#include "fx/effect-rack-slots.h"
#include "fx/layer-fx-bank.h"
#include "fx/stem-fx-bank.h"
#include "genres/composition-records.h"
#include "processor/take-history.h"
#include "style/reference-resolution.h"
#include "style/user-prefs.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

class StudioContext;

// Composing a new song for the processor: from the typed texts (and a seed and tempo when
// given) to the playable song with its tempo, matched reference, status line and take,
// through the studio's stores. The processor stops playback before and installs the
// outcome after; everything between runs here, on the message thread.

/** What a caller of the processor's generate asks for. */
struct GenerateArguments
{
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    uint32_t seed = 0;           // 0: choose one
    bool keepComposedTempo = false;
    int requestedBpm = 0;        // outside 60..200: no request
    bool learn = false;          // count the song in the user's preferences
};

/** One composed generation: the arguments with the processor's values it depends on. */
struct GenerationRequest
{
    GenerateArguments arguments;
    bool studyCharts = true;
    float bpmParameter = 140.0f; // the "bpm" parameter's current value
    int variationBefore = 1;     // the take counter before this generation's increment
    juce::String projectName;
    EffectRackContents effectRack; // saved with the take
};

/** The stores a generation reads and writes: the studio's records, kits and charts, the
    user's preferences (and their file), the part and stem effect banks. */
struct GenerationStores
{
    StudioContext& studio;
    UserPrefs& userPrefs;
    LayerFxBank& partFx;
    StemFxBank& stemFx;
    juce::File userPrefsFile = userPrefsPath();
};

/** What the processor installs. */
struct GenerationOutcome
{
    Arrangement song;       // the full song, its tempo already the chosen one
    juce::String genre;     // the processor's new genre and emotion texts
    juce::String emotion;
    int tempo = 140;        // for setBpm
    uint32_t seed = 0;
    ResolvedReference reference;
    juce::String status;    // the status line after the tempo is set
    TakeSnapshot take;      // to push, lyrics empty
};

/** Resolves the reference (no network), locks the prompt and seed in the studio's take
    request, gathers the climate (charts or the genre's file, then the learned profile),
    makes the genre's folder, reloads the kits, plans and composes, chooses the tempo and the
    matched reference, makes the song playable (content passes, part effects, full song,
    kit), sets the stem effect defaults, learns the taste when asked and names the take. */
GenerationOutcome generateSong(const GenerationRequest& request, GenerationStores& stores);

/** The developer A/B switches. */
inline constexpr const char* kListenAbRefusal = "DEV A/B: generate once first to lock seed/prompt.";
inline constexpr const char* kListenAbPhaseARefusal = "DEV Phase A A/B: generate once first to lock seed/prompt.";

/** A generation ran, so its prompt and seed can be composed again. */
bool hasListenAbLock(const TakeRequest& lock);

/** The texts the A/B regenerate uses: the locked ones, else the processor's. */
struct CurrentTexts
{
    juce::String genre;
    juce::String emotion;
    juce::String reference;
};

/** With a lock: sets the performer switches for slot A (legacy) or B and turns the trace
    on, then gives the arguments that compose the locked prompt and seed again at the song's
    tempo without learning. Without one: nothing changes and nothing is given (the processor
    shows kListenAbRefusal). */
std::optional<GenerateArguments> listenAbArguments(CompositionRecords& records, bool variantB,
                                                 const CurrentTexts& current, int songBpm);

/** The same for the hip-hop phase A switch (kListenAbPhaseARefusal without a lock). */
std::optional<GenerateArguments> listenAbPhaseAArguments(CompositionRecords& records, bool phaseA,
                                                       const CurrentTexts& current, int songBpm);

/** A melody part's new sound is installed only for the composed song it was made from:
    no neural take, no engine job, and the part's notes signature still the given one. */
bool acceptsMelodyInstrument(const Arrangement& song, int part, const juce::String& signature, bool neuralTakeActive,
                             bool neuralJobRunning);
