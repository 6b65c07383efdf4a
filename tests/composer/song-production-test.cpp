/*
 * Checks producePlayableSong on a small table of requests. The first test runs the production
 * steps by hand and expects the same loop, full song and melody effects, plus a drum kit that
 * belongs to the song. The second installs the built-in effects pack and checks where risers and
 * impacts fall in the song form. Production also writes to the studio and the effects bank it is
 * given, so the first test gives each path its own pair.
 */
#include "composer/song-production.h"

#include "composer/composition-driver.h"
#include "composer/melodic-part-fx-bank.h"
#include "composer/studio-context.h"
#include "song-text.h"
#include "sounds/built-in-fx-pack.h"
#include "sounds/drum-kit-library.h"
#include "sounds/drum-groove-pass.h"
#include "sounds/full-song-form.h"
#include "sounds/humanising-pass.h"
#include "sounds/melodic-fill-pass.h"
#include "sounds/phrase-midi-pass.h"
#include "sounds/studio-instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
struct Request
{
    const char* genre;
    const char* emotion;
    int seed;
};

constexpr Request kRequests[] { { "trap", "dark, confident", 1 }, { "R&B", "romantic", 1001 }, { "Country", "happy", 7 } };

// Fields not set here keep their defaults. They have to mean the same as the empty arguments in
// the composeArrangement call below, or the two songs would differ.
SongRequest songRequestOf(const Request& request)
{
    SongRequest songRequest;
    songRequest.genre = request.genre;
    songRequest.emotion = request.emotion;
    songRequest.seed = request.seed;
    return songRequest;
}
} // namespace

TEST(SongProduction, aRequestBecomesTheSongOfTheStudiosOrderOfSteps)
{
    for (const auto& request : kRequests)
    {
        SCOPED_TRACE(request.genre);
        // The order the studio has always followed, step by step, in a studio of its own.
        StudioContext byHand;
        auto byHandFx = std::make_unique<LayerFxBank>();
        // The passes that follow edit this loop in place and each reads what the earlier ones
        // left, so their order is part of the expected result.
        Arrangement loop = composeArrangement(request.genre, request.emotion, {}, request.seed, {}, {}, {}, byHand);
        applyDrumGrooveMidi(loop, juce::File());
        fillMelodicParts(loop);
        assignStudioInstruments(loop);
        applyPhraseMidi(loop, {});
        humaniseMelodicParts(loop);
        // The effects are taken from the finished loop, before it is expanded into the full song.
        applyMelodicPartFx(*byHandFx, loop);
        Arrangement song;
        expandToFullSong(song, loop);

        StudioContext studio;
        auto partFx = std::make_unique<LayerFxBank>();
        const PlayableSong playable = producePlayableSong(songRequestOf(request), studio, *partFx);

        // Comparing the loop as well as the song shows whether a difference arose before the
        // expansion or during it.
        EXPECT_EQ(songtext::songText(playable.loop), songtext::songText(loop));
        EXPECT_EQ(songtext::songText(playable.song), songtext::songText(song));
        EXPECT_TRUE(playable.song.fullSong);
        const auto melody = static_cast<size_t>(trackIndex(TrackId::Melody));
        // Every bank is compared, not just those of planned parts, so a setting left in an unused
        // slot also fails.
        for (size_t part = 0; part < partFx->banks.size(); ++part)
        {
            const StemFxParams& produced = partFx->banks[part].params[melody];
            const StemFxParams& expected = byHandFx->banks[part].params[melody];
            EXPECT_EQ(produced.enabled, expected.enabled) << part;
            EXPECT_EQ(produced.reverb, expected.reverb) << part;
            EXPECT_EQ(produced.delay, expected.delay) << part;
        }

        // The kit is read under the library's own lock, which is released at the end of each turn
        // of the loop.
        const juce::ScopedLock held(studio.drumKits.lock);
        EXPECT_EQ(studio.drumKits.songKit.family, playable.song.family);
        EXPECT_EQ(studio.drumKits.songKit.kitId, playable.song.kitId);
        EXPECT_EQ(studio.drumKits.songKit.seed, playable.song.seed);
        // Samples must be present: the matching ids above would not show that any were loaded.
        EXPECT_FALSE(studio.drumKits.songKit.samples.empty());
    }
}

TEST(SongProduction, aFreshInstallsSongsHaveRisersEndingOnAndImpactsStartingOnEverySectionAfterTheFirst)
{
    // The folder of the effects catalogue is removed first so that the install starts from
    // nothing, and again at the end so that later tests do not find the pack.
    const juce::File userFx = fxCatalogueFile().getParentDirectory();
    userFx.deleteRecursively();
    const auto installed = builtinfx::installForUser(builtinfx::resourcesPackFolder());
    ASSERT_TRUE(installed.ok) << installed.message;

    StudioContext studio;
    for (const Request& request : kRequests)
    {
        SCOPED_TRACE(request.genre);
        auto partFx = std::make_unique<LayerFxBank>();
        const PlayableSong playable = producePlayableSong(songRequestOf(request), studio, *partFx);
        const Arrangement& song = playable.song;
        const auto sections = buildSongForm(song);
        // A bar is four quarter notes, so with 960 ticks per quarter a section starting at bar 8
        // begins at tick 30720.
        const int barTicks = song.ppq * 4;
        const auto& parts = song.parts(TrackId::FxSamples);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].name, "RISER");
        EXPECT_EQ(parts[1].name, "IMPACT");
        // The first section gets no impact, so impact i - 1 belongs to section i. The count has to
        // match before the loop indexes the notes.
        ASSERT_EQ(parts[1].notes.size(), sections.size() - 1);
        for (size_t i = 1; i < sections.size(); ++i)
            EXPECT_EQ(parts[1].notes[i - 1].start, sections[i].startBar * barTicks);
        // A riser is matched by its end, start plus length, against the sections after the first.
        // The check for an empty list below keeps this loop from passing with no risers at all.
        for (const auto& riser : parts[0].notes)
            EXPECT_TRUE(std::any_of(sections.begin() + 1, sections.end(), [&](const SongSection& section) {
                return riser.start + riser.dur == section.startBar * barTicks;
            }));
        EXPECT_FALSE(parts[0].notes.empty());
        // The song's kit holds both one-shots decoded, so the FX SAMPLES lane plays them.
        const DrumKitLibrary::PlaybackReader kit(studio.drumKits);
        // The samples are looked up only once the kit is ready, and the pointers are used while
        // the reader is still alive.
        ASSERT_TRUE(kit.isReady());
        for (const auto& part : parts)
        {
            const auto* sample = kit.songKitSample(part.instId);
            EXPECT_TRUE(sample != nullptr && sample->hasAudio()) << part.instId;
        }
    }
    userFx.deleteRecursively();
}
