/*
 * Maps a style's genre texts to one row of a fixed table and decides whether the performance
 * engine runs for that style. One text is chosen first, a chain of tests turns it into a
 * RouteKind, and that value indexes the table. Routing also stores its result through lastRoute,
 * so asking whether the engine is enabled can change the caller's record. Country styles are
 * refused before routing and leave that record alone.
 */
#include "genres/genre-router.h"

#include "common/trace-sink.h"
#include "genres/drill-family.h"
#include "genres/genre-vocabulary.h"
#include "genres/take-logs.h"

#include <array>

namespace
{
struct RouteRow
{
    const char* sub; // nullptr: the route genre itself
    const char* composition;
    const char* performance;
    const char* harmony;
    const char* instrument;
    const char* groove;
    bool pe;
    const char* description;
};

// The values are indices into kRoutes, so both must keep the same order. A new route needs its row
// at the matching position and a larger array size.
enum RouteKind
{
    countryRoute,
    rnbRoute,
    boombapRoute,
    trapRoute,
    ukDrillRoute,
    hipHopRoute,
    darkHipHopRoute,
    defaultRoute
};

// Rows with a null sub can serve several genres: "phonk" takes the trap row yet still reports
// "phonk" as its sub.
constexpr std::array<RouteRow, 8> kRoutes { {
    { "country", "strategy.country.preserve", "legacy.country.strum", "harmony.country.triadic",
      "instrument.country.guitar-lock", "groove.country.two-step", false, "Country->Legacy (PE refused)" },
    { "rnb", "strategy.rnb.harmony-first", "performer.rnb.harmony-first", "harmony.rnb.extensions-vl",
      "instrument.rnb.keys-rhodes", "groove.rnb.laid-back", true, "R&B->NEW RnB Harmony/Groove" },
    { "boombap", "strategy.boombap.chop-groove", "performer.boombap.chop-groove", "harmony.boombap.fragment",
      "instrument.boombap.dusty-keys", "groove.boombap.swing-pocket", true, "BoomBap->Chop/Groove (experimental)" },
    { nullptr, "strategy.trap.rebuild", "performer.trap.hook-space", "harmony.trap.sparse-stab",
      "instrument.trap.bell-atm-pluck", "groove.trap.808-pocket", true, "Trap->NEW TrapStrategy" },
    { nullptr, "strategy.ukdrill.rebuild", "performer.ukdrill.sparse-dark", "harmony.ukdrill.dark-sparse",
      "instrument.ukdrill.dark-piano-bell", "groove.ukdrill.808-system", true, "UKDrill->NEW UKDrillStrategy" },
    { "hiphop", "strategy.hiphop.v1", "performer.hiphop.role-interact", "harmony.hiphop.role-bed",
      "instrument.hiphop.broad", "groove.hiphop.pocket", true, "HipHop->PE GOLDEN (frozen)" },
    { "dark-hiphop", "strategy.hiphop.v1", "performer.hiphop.role-interact", "harmony.hiphop.dark-sparse",
      "instrument.hiphop.dark-gloam", "groove.hiphop.dark-space", true, "DarkHH->PE GOLDEN (frozen)" },
    { nullptr, "strategy.default.v1", "legacy.default", "harmony.default", "instrument.default", "groove.default",
      false, "Other->Legacy" },
} };

// The genres that mode 3 of the listening switch sends to the performers.
constexpr std::array<const char*, 6> kPerformerRouteGenres { "rnb", "boombap", "trap", "phonk", "hiphop", "ukdrill" };

constexpr const char* kGenericProfileId = "generic";

juce::String routeGenreText(const juce::String& subStyle, const juce::String& family)
{
    // The sub-style wins when it is a known profile id that says more than "generic"; sub-style
    // "generic" with family "Trap" routes as "trap".
    const bool useSubStyle = subStyle.isNotEmpty() && isKnownProfileId(subStyle) && subStyle != kGenericProfileId;
    return (useSubStyle ? subStyle : family).toLowerCase();
}

RouteKind chooseRoute(const juce::String& genre, bool familyIsCountry, bool darkPocket)
{
    // Country comes first and the family alone is enough, so a "trap" sub-style under a country
    // family still takes the country row.
    if (isCountryFamily(genre) || familyIsCountry)
        return countryRoute;
    if (genre == "rnb")
        return rnbRoute;
    if (genre == "boombap")
        return boombapRoute;
    if (genre == "trap" || genre == "phonk")
        return trapRoute;
    if (genre == "ukdrill" || isDrillFamily(genre))
        return ukDrillRoute;
    if (genre != "hiphop")
        return defaultRoute;
    // Just "hiphop" gets this far, so darkPocket has no influence on any other genre.
    return darkPocket ? darkHipHopRoute : hipHopRoute;
}
} // namespace

GenreRoute routeGenre(const juce::String& subStyle, const juce::String& family, bool darkPocket, GenreRoute& lastRoute)
{
    const auto genre = routeGenreText(subStyle, family);
    const bool genreIsCountry = isCountryFamily(genre);
    const bool familyIsCountry = isCountryFamily(family);
    const auto kind = chooseRoute(genre, familyIsCountry, darkPocket);
    const auto& row = kRoutes[static_cast<size_t>(kind)];

    GenreRoute route;
    route.genre = genre;
    route.sub = row.sub != nullptr ? juce::String(row.sub) : genre;
    route.composition = row.composition;
    route.performance = row.performance;
    route.harmony = row.harmony;
    route.instrument = row.instrument;
    route.groove = row.groove;
    route.pe = row.pe;
    // Repeats the first test of chooseRoute, so the flag is set exactly when the country row was
    // chosen.
    route.countryLegacy = genreIsCountry || familyIsCountry;
    route.description = row.description;
    lastRoute = route;
    return route;
}

juce::String genreRouteLine(const GenreRoute& route)
{
    return "[GenreRouter] genre=" + route.genre + " sub=" + route.sub + " composition=" + route.composition
         + " performance=" + route.performance + " harmony=" + route.harmony + " instrument=" + route.instrument
         + " groove=" + route.groove + " pe=" + (route.pe ? "1" : "0") + " | " + route.description;
}

void traceGenreRoute(const GenreRoute& route, GenreRoute& lastRoute)
{
    // Stored here too, so the record matches the traced line even if another route was stored
    // since this one was made.
    lastRoute = route;
    const auto line = genreRouteLine(route);
    trace::printEvent(line);
    appendCompositionTraceLine(line);
}

bool performanceEngineEnabled(const ParsedStyle& style, const ListeningSwitches& switches, GenreRoute& lastRoute)
{
    // Checks the profile id directly as well, because routing ignores a sub-style that is not a
    // known profile id.
    if (isCountryFamily(style.family) || isCountryFamily(style.profileId))
        return false;
    const auto route = routeGenre(style.profileId, style.family, style.darkPocket, lastRoute);
    switch (switches.performanceEngineMode)
    {
        // Mode 3 goes by the genre text and does not look at the row's flag. Dark hip-hop passes
        // too, since its genre is still "hiphop".
        case 3:
            for (const auto* genre : kPerformerRouteGenres)
                if (route.genre == genre)
                    return true;
            // The list holds "ukdrill" alone of the drill words; this lets in the others, such as
            // "nydrill".
            return isDrillFamily(route.genre);
        case 2:
            // The second test can admit a genre whose row has the flag off, such as one that fell
            // through to the default row.
            return route.pe || isPerformerGenre(route.genre);
        // Every mode other than 2 and 3 keeps the engine off, though lastRoute has been updated by
        // then.
        default:
            return false;
    }
}
