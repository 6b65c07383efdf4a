#pragma once

#include "genres/genre-router.h"
#include "genres/melodic-family-history.h"
#include "genres/take-request.h"
#include "song/listening-switches.h"

// What one studio's compositions read and leave behind: the listen strip's switches, the
// current take request, the last genre route and the melodic family history. Two studios
// (or two tests) each keep their own, so neither sees the other's songs.
struct CompositionRecords
{
    ListeningSwitches listening;
    TakeRequest takeRequest;
    GenreRoute lastGenreRoute;
    MelodicFamilyHistory familyHistory;
};
