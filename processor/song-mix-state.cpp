/*
 * Reads and writes mix settings held in three places: SongMixState for stem gains and mutes,
 * LayerFxBank for part gains, and NeuralResult for a take's own gains and mutes. In the mute
 * functions and takePartGainDb a negative part means the whole track. A track or part that does
 * not exist is ignored on writing and reads as unmuted or 0 dB, and the gain setters clamp before
 * they store.
 */
#include "processor/song-mix-state.h"

#include "fx/layer-fx-bank.h"
#include "fx/mix-fx.h"
#include "fx/stem-fx-bank.h"
#include "style/reference-resolution.h"
#include "style/song-tempo-lookup.h"

#include <cmath>

namespace
{
bool isTrack(int track)
{
    return track >= 0 && track < kMixTrackCount;
}

bool isPart(int part)
{
    return part >= 0 && part < kMixPartCount;
}

// A negative part matches the first part found on the track, and group values are read from that
// one.
const InstrumentPart* findTakePart(const NeuralResult& take, int track, int part)
{
    for (const auto& candidate : take.parts)
        if (candidate.track == track && (part < 0 || candidate.part == part))
            return &candidate;
    return nullptr;
}
} // namespace

float clampMixGainDb(float db)
{
    // Written as a negated comparison so that NaN, which fails it, also ends at the lowest gain
    // instead of passing through.
    if (!(db >= kLowestMixGainDb))
        return kLowestMixGainDb;
    return db > kHighestMixGainDb ? kHighestMixGainDb : db;
}

bool isMuted(const SongMixState& mix, int track, int part)
{
    if (!isTrack(track))
        return false;
    if (part < 0)
        return mix.trackMuted[track];
    return isPart(part) && mix.partMuted[track][part];
}

void setMuted(SongMixState& mix, int track, int part, bool muted)
{
    if (!isTrack(track))
        return;
    if (part < 0)
        mix.trackMuted[track] = muted;
    else if (isPart(part))
        mix.partMuted[track][part] = muted;
}

void setStemGainDb(SongMixState& mix, int track, float db)
{
    if (isTrack(track))
        mix.stemGainDb[(size_t) track].store(clampMixGainDb(db));
}

float stemGainDb(const SongMixState& mix, int track)
{
    return isTrack(track) ? mix.stemGainDb[(size_t) track].load() : 0.0f;
}

LaneMix laneMixOf(const SongMixState& mix)
{
    LaneMix lanes;
    for (int track = 0; track < kMixTrackCount; ++track)
    {
        lanes.stemGainDb[track] = stemGainDb(mix, track);
        lanes.trackMuted[track] = mix.trackMuted[track];
        for (int part = 0; part < kMixPartCount; ++part)
            lanes.partMuted[track][part] = mix.partMuted[track][part];
    }
    return lanes;
}

void restoreLaneMix(SongMixState& mix, const LaneMix& lanes)
{
    for (int track = 0; track < kMixTrackCount; ++track)
    {
        // Goes through the setter, so a saved gain outside the range is clamped on the way in.
        setStemGainDb(mix, track, lanes.stemGainDb[track]);
        mix.trackMuted[track] = lanes.trackMuted[track];
        for (int part = 0; part < kMixPartCount; ++part)
            mix.partMuted[track][part] = lanes.partMuted[track][part];
    }
}

void setPartGainDb(LayerFxBank& bank, int track, int part, float db)
{
    if (!isTrack(track) || !isPart(part))
        return;
    const juce::ScopedLock hold(bank.lock);
    // The bank is indexed part first, then track, the reverse of partMuted.
    bank.partGainDb[part][track] = clampMixGainDb(db);
}

float partGainDb(LayerFxBank& bank, int track, int part)
{
    if (!isTrack(track) || !isPart(part))
        return 0.0f;
    const juce::ScopedLock hold(bank.lock);
    return bank.partGainDb[part][track];
}

bool isTakeMuted(const NeuralResult& take, int track, int part)
{
    const InstrumentPart* found = findTakePart(take, track, part);
    if (found == nullptr)
        return false;
    return part < 0 ? found->groupMute : found->mute;
}

void setTakeStemGainDb(NeuralResult& take, int track, float db)
{
    // Without this check the clamp would turn NaN into the lowest gain and plus infinity into the
    // highest; the old gain is kept instead.
    if (!std::isfinite(db))
        return;
    // The group gain is stored in every part of the track, so all of them are written;
    // takePartGainDb reads only the first match.
    for (auto& part : take.parts)
        if (part.track == track)
            part.groupDb = clampMixGainDb(db);
}

void setTakePartGainDb(NeuralResult& take, int track, int part, float db)
{
    if (!std::isfinite(db))
        return;
    for (auto& candidate : take.parts)
        if (candidate.track == track && candidate.part == part)
        {
            candidate.db = clampMixGainDb(db);
            return;
        }
}

float takePartGainDb(const NeuralResult& take, int track, int part)
{
    const InstrumentPart* found = findTakePart(take, track, part);
    if (found == nullptr)
        return 0.0f;
    return part < 0 ? found->groupDb : found->db;
}

void clearEffectTails(MixFx& master, StemFxBank& stems)
{
    master.resetDelay();
    for (auto& chain : stems.chains)
        chain.resetDelay();
    master.resetReverb();
    for (auto& chain : stems.chains)
        chain.resetReverb();
    master.resetLimiter();
    for (auto& chain : stems.chains)
        chain.resetLimiter();
}

int localBpmForReference(const juce::String& reference, ChartStore& charts)
{
    const ResolvedReference resolved = resolveReference(reference, false, charts);
    // The tempo is looked up by the resolved display name, or by the text as given when resolving
    // yields none.
    const juce::String query = resolved.display.isNotEmpty() ? resolved.display : reference;
    return cachedSongBpm(query).bpm;
}

float stemGainLinear(float db)
{
    constexpr float kSilentStemDb = -100.0f;
    // 0 dB gives 1, -6 dB about 0.5, and -100 dB or lower exactly 0 instead of a remainder of
    // 0.00001 or less; NaN fails the comparison and also gives 0.
    return db > kSilentStemDb ? std::pow(10.0f, db / 20.0f) : 0.0f;
}
