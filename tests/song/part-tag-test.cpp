/*
 * Compares the short label that partTag builds for a pattern part with tables of expected text. On
 * the drum and bass tracks the label comes from the part's role, and an unknown role falls back to
 * the part's name and then to PART. On the melody track it comes from words in the part's name, or
 * from the name of the instrument the part carries when there is one.
 */
#include "song/part-tag.h"

#include <gtest/gtest.h>

TEST(PartTag, hatRolesOnHatsAndDrumRolesElsewhereElseTheName)
{
    struct Case
    {
        TrackId track;
        const char* role;
        const char* name;
        const char* tag;
    };
    // Hat roles match by exact case, so "Open" on the hats gives HAT. A name used as the tag is
    // upper-cased and cut to eight characters: "floor tom low" becomes "FLOOR TO".
    const Case cases[] = {
        { TrackId::Hats, "closed", "", "CLOSED" }, { TrackId::Hats, "ride", "", "RIDE" },
        { TrackId::Hats, "kick", "", "HAT" },      { TrackId::Hats, "Open", "", "HAT" },
        { TrackId::Kick, "Kick", "", "KICK" },     { TrackId::Perc, "cowbell", "", "BELL" },
        { TrackId::Perc, "shaker", "", "SHAKE" },  { TrackId::Eight08s, "808", "", "808" },
        { TrackId::Bass, "fill", "", "FILL" },     { TrackId::Snare, "clap", "", "CLAP" },
        { TrackId::Perc, "tom", "floor tom low", "FLOOR TO" }, { TrackId::Perc, "tom", "", "PART" },
    };
    for (const auto& c : cases)
    {
        PatternPart part;
        part.role = c.role;
        part.name = c.name;
        EXPECT_EQ(partTag(c.track, part), c.tag) << c.role;
    }
}

TEST(PartTag, melodyPartsAreTaggedByTheirInstrument)
{
    struct Case
    {
        const char* name;
        const char* role;
        const char* tag;
    };
    // Order matters where two words could match: "Muted Guitar" and "Nylon Guitar" take the
    // playing style or string type before GTR. A name with no known word is cut to eight
    // characters, as in "WARM ORG".
    const Case cases[] = {
        { "Grand Piano", "lead", "PIANO" },     { "Muted Guitar", "lead", "MUTE" },
        { "Electric Guitar", "lead", "GTR" },   { "Harp", "arp", "ARP" },
        { "Warm Organ Lead", "lead", "WARM ORG" }, { "Rhodes Keys", "chords", "RHODES" },
        { "Soft Bell", "lead", "LEAD" },        { "Call", "counter", "ANS" },
        { "Nylon Guitar", "lead", "NYLON" },    { "Arpeggio Pad", "lead", "ARP" },
    };
    for (const auto& c : cases)
    {
        PatternPart part;
        part.name = c.name;
        part.role = c.role;
        EXPECT_EQ(partTag(TrackId::Melody, part), c.tag) << c.name;
    }
}

TEST(PartTag, aMelodyPartWhoseSoundWasReplacedIsTaggedByTheNewSound)
{
    struct Case
    {
        const char* sound;
        const char* tag;
    };
    // The part is named "Saw Lead" throughout, so SAW in the last row shows that a blank sound
    // name falls back to the part's own name.
    const Case cases[] = {
        { "Kalimba", "KALIMBA" }, { "Surge lead", "SURGE" }, { "Natural piano", "PIANO" },
        { "Clean electric guitar", "GTR" }, { "Synth strings", "STR" }, { "  ", "SAW" },
    };
    for (const auto& c : cases)
    {
        PatternPart part;
        part.name = "Saw Lead";
        auto sound = std::make_shared<RenderedInstrument>();
        sound->name = c.sound;
        part.instrument = sound;
        EXPECT_EQ(partTag(TrackId::Melody, part), c.tag) << c.sound;
    }
}
