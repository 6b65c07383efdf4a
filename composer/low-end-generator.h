#pragma once

#include "song/arrangement.h"
#include "composer/eight08-collision-trace.h"
#include "song/parsed-style.h"

#include <cstdint>

class StudioContext;

// The song's one low-frequency line: the 808s track or the BASS track owns it, never both.
// The line follows the chord degrees bar by bar with per-family patterns and glides; an 808
// line is fitted to its sample's usable range and made monophonic.

/** "[BassRoleOwner] owner=... family=... patch=... (ONE LF role — Bass track cleared when 808 owns)". */
juce::String bassRoleOwnerLine(bool uses808, const juce::String& family, const juce::String& patchId);

/** The collision report of the song's low-frequency owner track, events by start then length. */
Eight08CollisionReport buildCollisionReport(const Arrangement& song);

/** Writes the owner's parts and notes, empties the other low-frequency track, logs the owner
    line and traces collisions. Continues the song's generator state. The 808 line fits the
    studio's calibration of its sample. */
void generateLowEnd(Arrangement& song, const ParsedStyle& style, uint64_t& randomState, StudioContext& studio);
