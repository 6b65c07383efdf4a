#pragma once

struct CompositionRecords;
struct ParsedStyle;
struct MelodicLayerPlanning;

/** Gives the style its melodic parts: genres with performers follow the genre's layer plan,
    the others draw their roles here. Replaces `melodicParts` (a second run gives the same parts
    unless the family history answers differently) and sets `melodyPatchId`, `melodyPatchName`
    and `soundSummary`. Uses the song's planning (genreLayerPlanning) and the studio's switches
    and family history. */
void assignSongParts(ParsedStyle& style, CompositionRecords& records);

/** The same with the given layer planning. */
void assignSongParts(ParsedStyle& style, const MelodicLayerPlanning& planning, CompositionRecords& records);
