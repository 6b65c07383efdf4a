/*
 * Carries a song from request to playback by running the passes over one loop in place, then
 * laying out the full song from the result. A request is composed first and then takes the same
 * path as a loop composed elsewhere, so both get identical treatment. The order matters, because
 * each pass works on what the earlier ones left in the loop.
 */
#include "composer/song-production.h"

#include "common/paths.h"
#include "composer/composition-driver.h"
#include "composer/melodic-part-fx-bank.h"
#include "composer/studio-context.h"
#include "sounds/drum-groove-pass.h"
#include "sounds/full-song-form.h"
#include "sounds/humanising-pass.h"
#include "sounds/kit-sample-choice.h"
#include "sounds/melodic-fill-pass.h"
#include "sounds/phrase-midi-pass.h"
#include "sounds/studio-instruments.h"

PlayableSong producePlayableSong(const SongRequest& request, StudioContext& studio, LayerFxBank& partFx)
{
    // One song's passes look up the documents folder (genre MIDI, instruments, FX samples) once.
    const paths::FolderSnapshot folders;
    return makeLoopPlayable(composeArrangement(request.genre, request.emotion, request.reference, request.seed,
                                               request.climate, request.plan, request.taste, studio),
                            partFx, studio.drumKits);
}

PlayableSong makeLoopPlayable(Arrangement loop, LayerFxBank& partFx, DrumKitLibrary& kits)
{
    // Empty folders: each pass reads the genre folder's own MIDI.
    applyDrumGrooveMidi(loop, juce::File());
    fillMelodicParts(loop);
    assignStudioInstruments(loop);
    applyPhraseMidi(loop, {});
    humaniseMelodicParts(loop);
    // Follows the instrument assignment because the effect settings depend on each part's
    // instrument.
    applyMelodicPartFx(partFx, loop);

    PlayableSong playable;
    expandToFullSong(playable.song, loop);
    // The expansion has to read the loop before this move empties it.
    playable.loop = std::move(loop);
    chooseSongKit(playable.song, kits);
    return playable;
}
