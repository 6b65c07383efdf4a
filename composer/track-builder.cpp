/*
 * Collects a track's parts while they are being filled and then moves the ones with notes into the
 * song. A builder refers directly to the song's own track, so the song must outlive it. Parts are
 * added with a role that decides their name and colour, and a note's channel is the 1-based
 * position of its part. The commit closes the gaps left by empty parts and renumbers both the part
 * notes and the track notes, which keeps the two in step.
 */
#include "composer/track-builder.h"

#include "song/part-tag.h"

#include <array>

namespace
{
struct RoleColour
{
    const char* role;
    uint32_t colour;
};

constexpr std::array<RoleColour, 5> kHatColours { {
    { "closed", 0xFF5EEAD4 }, { "open", 0xFF99F6E4 }, { "roll", 0xFFFBBF24 }, { "tick", 0xFFC4B5FD }, { "ride", 0xFFCBD5E1 } } };
constexpr uint32_t kOtherHatColour = 0xFF7DD3C0;

constexpr std::array<RoleColour, 8> kAccentColours { {
    { "ghost", 0xFFFB923C }, { "clap", 0xFFFCD34D }, { "rim", 0xFFEAB308 }, { "cowbell", 0xFFE879F9 },
    { "shaker", 0xFFD8B4FE }, { "clave", 0xFFA78BFA }, { "conga", 0xFFC4B5FD }, { "fill", 0xFFFDBA74 } } };

constexpr size_t kInitialPartRoom = 8;
constexpr int kLastSongTrack = kTrackCount - 1;

template <size_t count>
bool findColour(const std::array<RoleColour, count>& table, const juce::String& role, uint32_t& colour)
{
    // The caller's colour is left as it was when no role matches.
    for (const auto& row : table)
        if (role == row.role)
        {
            colour = row.colour;
            return true;
        }
    return false;
}
} // namespace

const TrackPattern& findTrack(const Arrangement& song, TrackId track)
{
    // The last track is not compared: it is the fallback, so the caller gets a valid reference
    // even for an id that isn't found.
    for (int index = 0; index < kLastSongTrack; ++index)
        if (song.tracks[static_cast<size_t>(index)].id == track)
            return song.tracks[static_cast<size_t>(index)];
    return song.tracks[static_cast<size_t>(kLastSongTrack)];
}

TrackPattern& findTrack(Arrangement& song, TrackId track)
{
    // Removing const is allowed here because the song came in as non-const.
    return const_cast<TrackPattern&>(findTrack(static_cast<const Arrangement&>(song), track));
}

TrackBuilder::TrackBuilder(Arrangement& song, TrackId trackId) : track(trackId), pattern(findTrack(song, trackId))
{
    // Room for eight parts up front, so that references to early parts stay valid while more are
    // added.
    parts.reserve(kInitialPartRoom);
}

uint32_t builderPartColour(TrackId track, const juce::String& role)
{
    uint32_t colour = 0;
    if (track == TrackId::Hats)
        return findColour(kHatColours, role, colour) ? colour : kOtherHatColour;
    return findColour(kAccentColours, role, colour) ? colour : trackColour(trackIndex(track));
}

PatternPart& addBuilderPart(TrackBuilder& builder, const juce::String& role, float gain)
{
    // Growing moves the parts, which invalidates references returned earlier. From a capacity of 8
    // it goes to 8 * 2 + 8 = 24, so this is rare.
    if (builder.parts.size() == builder.parts.capacity())
        builder.parts.reserve(builder.parts.capacity() * 2 + kInitialPartRoom);
    PatternPart part;
    part.role = role;
    // The tag is made from a part that holds nothing but its role so far, so the role has to be
    // set first.
    part.name = partTag(builder.track, part);
    part.gain = gain;
    part.density = kDefaultPartDensity;
    part.registerShift = 0;
    part.colour = builderPartColour(builder.track, role);
    builder.parts.push_back(std::move(part));
    return builder.parts.back();
}

void commitTrackBuilder(TrackBuilder& builder, Arrangement& song)
{
    // newChannel[old ch] = the kept part's new 1-based position, 0 when the part is dropped.
    std::vector<int> newChannel(builder.parts.size() + 1, 0);
    std::vector<PatternPart> kept;
    for (size_t index = 0; index < builder.parts.size(); ++index)
    {
        auto& part = builder.parts[index];
        if (part.notes.empty())
            continue;
        const int channel = static_cast<int>(kept.size()) + 1;
        // With three parts of which the first is empty, the table becomes 0, 0, 1, 2: old channel
        // 2 turns into 1 and 3 into 2.
        newChannel[index + 1] = channel;
        for (auto& note : part.notes)
            note.ch = channel;
        kept.push_back(std::move(part));
    }

    auto& notes = builder.pattern.notes;
    std::vector<NoteEvent> keptNotes;
    keptNotes.reserve(notes.size());
    for (auto note : notes)
    {
        // Also drops track notes whose channel matches no part; the range tests come first so that
        // the table lookup stays in bounds.
        if (note.ch < 1 || note.ch >= static_cast<int>(newChannel.size()) || newChannel[static_cast<size_t>(note.ch)] == 0)
            continue;
        note.ch = newChannel[static_cast<size_t>(note.ch)];
        keptNotes.push_back(std::move(note));
    }
    notes = std::move(keptNotes);
    // The parts were moved from, so the list is emptied. Commit once per filling: a second call
    // with no new parts would leave the track without notes or parts.
    builder.parts.clear();
    song.parts(builder.track) = std::move(kept);
}
