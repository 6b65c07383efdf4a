/*
 * Checks how a parsed style is routed to composition, performance and groove strategies, and when
 * the performance engine is switched on. routeGenre returns the route and also stores it in the
 * last-route record passed by the caller; performanceEngineEnabled works on that same record, so
 * what one call leaves there is visible to the next. Route lines are compared as exact text, since
 * the trace file receives that same text. The drill family test at the end covers the word
 * matching on its own.
 */
#include "genres/composition-records.h"
#include "genres/drill-family.h"
#include "genres/genre-router.h"
#include "genres/take-logs.h"

#include <gtest/gtest.h>

namespace
{
// One line split over several literals that the compiler joins, so the space at the end of each
// piece is part of the expected text.
constexpr const char* kPlainTrapLine =
    "[GenreRouter] genre=trap sub=trap composition=strategy.trap.rebuild performance=performer.trap.hook-space "
    "harmony=harmony.trap.sparse-stab instrument=instrument.trap.bell-atm-pluck groove=groove.trap.808-pocket pe=1 "
    "| Trap->NEW TrapStrategy";

// The sub-style is stored in profileId. Left at its default it is empty, and the family alone
// describes the style.
ParsedStyle styleOf(const char* family, const char* subStyle = "", bool darkPocket = false)
{
    ParsedStyle style;
    style.family = family;
    style.profileId = subStyle;
    style.darkPocket = darkPocket;
    return style;
}

} // namespace

TEST(GenreRouter, plainTrapRouteLineIsExactAndReachesTheTrace)
{
    GenreRoute routed;
    // The sub-style comes first and the family second. Both are plain texts, so swapping them
    // would compile and quietly route differently.
    const auto route = routeGenre("", "trap", false, routed);
    EXPECT_EQ(genreRouteLine(route), kPlainTrapLine);

    // Removes earlier entries, so the text read back comes from this one call.
    compositionTraceFile().deleteFile();
    // Starts out empty to show that tracing, too, records the route it is given.
    GenreRoute lastRoute;
    traceGenreRoute(route, lastRoute);
    EXPECT_EQ(lastRoute.composition, "strategy.trap.rebuild");
    const auto text = compositionTraceFile().loadFileAsString();
    // Only the end is compared, because other text comes before the separator on the line.
    EXPECT_TRUE(text.endsWith(juce::String(" | ") + kPlainTrapLine + "\r\n")) << text;
}

TEST(GenreRouter, routesByTheTableFirstMatchWins)
{
    // The first three fields are the input, the rest the expected route.
    struct Case
    {
        const char* subStyle;
        const char* family;
        bool darkPocket;
        const char* genre;
        const char* sub;
        const char* composition;
        const char* groove;
        bool pe;
        bool countryLegacy;
    };
    // A sub-style usually names the genre, but "generic" and an empty one defer to the family:
    // generic with trap gives trap. Country in the family overrides even a trap sub-style, leaving
    // genre trap but sub country and the legacy flag set. The dark pocket changes hiphop to
    // dark-hiphop and does nothing to trap. Names without a strategy of their own borrow one, so
    // phonk uses trap's and nydrill uses ukdrill's, while unmatched or empty input takes the
    // default route.
    const Case cases[] = {
        { "generic", "trap", false, "trap", "trap", "strategy.trap.rebuild", "groove.trap.808-pocket", true, false },
        { "lofi", "boombap", false, "boombap", "boombap", "strategy.boombap.chop-groove", "groove.boombap.swing-pocket", true, false },
        { "trap", "country", false, "trap", "country", "strategy.country.preserve", "groove.country.two-step", false, true },
        { "", "Folk", false, "folk", "country", "strategy.country.preserve", "groove.country.two-step", false, true },
        { "", "phonk", false, "phonk", "phonk", "strategy.trap.rebuild", "groove.trap.808-pocket", true, false },
        { "", "nydrill", false, "nydrill", "nydrill", "strategy.ukdrill.rebuild", "groove.ukdrill.808-system", true, false },
        { "", "hiphop", true, "hiphop", "dark-hiphop", "strategy.hiphop.v1", "groove.hiphop.dark-space", true, false },
        { "", "hiphop", false, "hiphop", "hiphop", "strategy.hiphop.v1", "groove.hiphop.pocket", true, false },
        { "", "trap", true, "trap", "trap", "strategy.trap.rebuild", "groove.trap.808-pocket", true, false },
        { "rnb", "trap", false, "rnb", "rnb", "strategy.rnb.harmony-first", "groove.rnb.laid-back", true, false },
        { "", "house", false, "house", "house", "strategy.default.v1", "groove.default", false, false },
        { "", "", false, "", "", "strategy.default.v1", "groove.default", false, false },
    };
    // Shared by all rows on purpose: each call has to overwrite what the previous row left, which
    // the last two checks in the loop confirm.
    GenreRoute lastGenreRoute;
    for (const auto& c : cases)
    {
        const auto route = routeGenre(c.subStyle, c.family, c.darkPocket, lastGenreRoute);
        SCOPED_TRACE(juce::String(c.subStyle) + "/" + c.family);
        EXPECT_EQ(route.genre, c.genre);
        EXPECT_EQ(route.sub, c.sub);
        EXPECT_EQ(route.composition, c.composition);
        EXPECT_EQ(route.groove, c.groove);
        EXPECT_EQ(route.pe, c.pe);
        EXPECT_EQ(route.countryLegacy, c.countryLegacy);
        EXPECT_EQ(lastGenreRoute.composition, route.composition);
        EXPECT_EQ(lastGenreRoute.sub, route.sub);
    }
    EXPECT_EQ(routeGenre("", "house", false, lastGenreRoute).description, "Other->Legacy");
}

TEST(GenreRouter, performanceEngineGateFollowsTheListeningMode)
{
    CompositionRecords records;
    struct Case
    {
        ParsedStyle style;
        bool mode3;
        bool mode2;
    };
    // The two columns are the answers expected in modes 3 and 2. Country given as the sub-style
    // switches the engine off even when the family is trap.
    const Case cases[] = {
        { styleOf("trap"), true, true },         { styleOf("phonk"), true, true },
        { styleOf("rnb"), true, true },          { styleOf("boombap"), true, true },
        { styleOf("hiphop", "", true), true, true }, { styleOf("drill"), true, true },
        { styleOf("ukdrill"), true, true },      { styleOf("chicagodrill"), true, true },
        { styleOf("house"), false, false },      { styleOf("lofi"), false, false },
        { styleOf("country"), false, false },    { styleOf("trap", "country"), false, false },
        { styleOf("americana"), false, false },
    };
    for (int mode : { 0, 1, 2, 3, 4 })
    {
        records.listening.performanceEngineMode = mode;
        for (const auto& c : cases)
        {
            // In modes 0, 1 and 4 the engine stays off whatever the style.
            const bool expected = mode == 3 ? c.mode3 : mode == 2 ? c.mode2 : false;
            EXPECT_EQ(performanceEngineEnabled(c.style, records.listening, records.lastGenreRoute), expected)
                << c.style.family << " mode " << mode;
        }
    }
}

TEST(GenreRouter, countryStylesLeaveTheLastRouteAloneButLegacyModeStillRoutes)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 3;
    // Seeds the record with a route that the next call must not replace.
    routeGenre("", "trap", false, records.lastGenreRoute);
    EXPECT_FALSE(performanceEngineEnabled(styleOf("country"), records.listening, records.lastGenreRoute));
    EXPECT_EQ(records.lastGenreRoute.genre, "trap");

    // The answer is again false, but for a different reason, and this time the route is still
    // worked out: the record changes from trap to rnb. Code that reads the last route relies on
    // this side effect, so returning early in this mode would leave it stale.
    records.listening.performanceEngineMode = 1;
    EXPECT_FALSE(performanceEngineEnabled(styleOf("rnb"), records.listening, records.lastGenreRoute));
    EXPECT_EQ(records.lastGenreRoute.genre, "rnb");
}

TEST(DrillFamily, acceptsOnlyTheFourDrillWordsTrimmedAndInAnyCase)
{
    // Spaces around the word and its case do not matter, but a space within it does: "uk drill" is
    // refused. The match is on the whole word, so "drills" fails as well.
    for (const char* yes : { "drill", " UKDrill ", "nydrill", "ChicagoDrill" })
        EXPECT_TRUE(isDrillFamily(yes)) << yes;
    for (const char* no : { "uk drill", "drills", "", "trap", "ukhiphop" })
        EXPECT_FALSE(isDrillFamily(no)) << no;
}
