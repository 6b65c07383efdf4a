/*
 * Checks that what composing, kit loading and chart storage leave behind stays in the
 * StudioContext they were given. The tests work in one context and then look at a second, which
 * must still hold its defaults or separate objects. The exception is processWide, which returns
 * the same context on each call.
 */
#include "composer/studio-context.h"

#include "composer/composition-driver.h"
#include "listen-strip-switches.h"
#include "sounds/kit-sample-choice.h"

#include <gtest/gtest.h>

TEST(StudioContext, aSongComposedInOneStudioLeavesTheOtherUntouched)
{
    StudioContext composing;
    // Only this studio gets the editor's switches, and they are set before composing. The idle one
    // must still show mode 0 and the new engine off at the end.
    composing.composition.listening = editorListenStripSwitches();
    StudioContext idle;
    composeArrangement("Trap", "dark", "", 42, {}, {}, {}, composing);

    EXPECT_TRUE(composing.composition.takeRequest.lastTakeId.endsWith("-B"));
    EXPECT_FALSE(composing.composition.familyHistory.byGenre.empty());
    EXPECT_EQ(composing.composition.lastGenreRoute.genre, "trap");
    // Composing also sets the trend weights, which share a total of 1.
    EXPECT_FLOAT_EQ(composing.trends.genreWeight + composing.trends.trendWeight, 1.0f);

    EXPECT_TRUE(idle.composition.takeRequest.lastTakeId.isEmpty());
    EXPECT_TRUE(idle.composition.familyHistory.byGenre.empty());
    EXPECT_TRUE(idle.composition.lastGenreRoute.genre.isEmpty());
    EXPECT_EQ(idle.composition.listening.performanceEngineMode, 0);
    EXPECT_FALSE(idle.composition.listening.newEngineEnabled);
}

TEST(StudioContext, eachStudioHasItsOwnKitsCalibrationsAndCharts)
{
    StudioContext first;
    StudioContext second;
    EXPECT_NE(&first.drumKits, &second.drumKits);
    // Equal addresses mean that the kit library refers to its own studio's calibration and holds
    // no copy, so both see the same data.
    EXPECT_EQ(&first.drumKits.eight08Calibration, &first.eight08Calibration);
    EXPECT_EQ(&second.drumKits.eight08Calibration, &second.eight08Calibration);

    Arrangement song;
    song.family = "trap";
    song.kitId = "trap-modern";
    song.seed = 7;
    // The kit is loaded into the library passed in, so the second studio's library must stay
    // unloaded with an empty kit id.
    chooseSongKit(song, first.drumKits);
    EXPECT_TRUE(first.drumKits.loaded);
    EXPECT_EQ(first.drumKits.songKit.kitId, "trap-modern");
    EXPECT_FALSE(second.drumKits.loaded);
    EXPECT_TRUE(second.drumKits.songKit.kitId.isEmpty());

    ChartHit hit;
    hit.title = "Only Here";
    hit.artist = "First Studio";
    hit.genre = "trap";
    ASSERT_TRUE(first.charts.storeRefresh({ hit }, ChartNumberOne {}, 1));
    EXPECT_EQ(first.charts.copyHits().size(), 1u);
    EXPECT_NE(&first.charts, &second.charts);
}

TEST(StudioContext, theProgramsStudioIsOneForTheWholeProcess)
{
    EXPECT_EQ(&StudioContext::processWide(), &StudioContext::processWide());
}
