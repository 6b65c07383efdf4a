#pragma once

#include "fx/layer-fx-bank.h"
#include "song/ai-plan.h"
#include "song/arrangement.h"
#include "song/chart-climate.h"
#include "song/user-taste.h"

#include <juce_core/juce_core.h>

class DrumKitLibrary;
class StudioContext;

/** What one generate asks for: the request texts and seed, with the chart climate, the AI
    plan and the user's taste that the caller prepared (empty ones let the composer plan). */
struct SongRequest
{
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    int seed = 1;
    ChartClimate climate;
    AiPlan plan;
    UserTaste taste;
};

/** A composed song made ready to play: the loop after the content passes, and the full song
    laid out from it, whose kit the studio's drum-kit library now holds. */
struct PlayableSong
{
    Arrangement loop;
    Arrangement song;
};

/** Turns a request into a playable song, in the one order the studio follows: composition,
    the content passes (drum grooves, melodic fill, studio instruments, phrase MIDI,
    humanising), the melodic parts' starting effects into partFx, the full-song expansion and
    the choice of the song's kit. Runs on the caller's thread (never the audio thread: the kit
    choice decodes files); only one song of a studio at a time. */
PlayableSong producePlayableSong(const SongRequest& request, StudioContext& studio, LayerFxBank& partFx);

/** The steps of producePlayableSong after the composition, for a loop composed elsewhere:
    the content passes, the part effects into partFx, the expansion and the kit from kits. */
PlayableSong makeLoopPlayable(Arrangement loop, LayerFxBank& partFx, DrumKitLibrary& kits);
