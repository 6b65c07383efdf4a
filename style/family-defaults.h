#pragma once

struct ParsedStyle;

/** Sets the tempo, groove, scale and drum settings that the style's `family` starts from.
    A family without a row keeps its tempo, swing, density, key and scale. */
void applyFamilyDefaults(ParsedStyle& style);
