#pragma once

struct CompositionRecords;
struct ParsedStyle;
struct MelodicLayerPlanning;

/** Plans the song's sound on the style: the kit style, the 808, bass and melody presets,
    whether the low end is an 808, and the melodic parts (from the reference's style tag when
    it has one). Every field it writes is overwritten, so running it again on the same style
    gives the same plan (the family history aside). Uses the song's layer planning and the
    studio's switches and family history. */
void planSongPresets(ParsedStyle& style, CompositionRecords& records);

/** The same with the given layer planning for the melodic parts. */
void planSongPresets(ParsedStyle& style, const MelodicLayerPlanning& planning, CompositionRecords& records);
