/*
 * Works out an effect plan for the song's melodic parts, then writes it into the layer bank: a
 * part's index selects the layer, and its settings go into that layer's Melody slot. The plan is
 * built before the bank's lock is taken, so the lock covers just the reset, the copies and the
 * publishing. A layer is published once its slot is completely filled.
 */
#include "composer/melodic-part-fx-bank.h"

#include "sounds/melodic-part-fx.h"

namespace
{
// The part-effect plan numbers its bands low shelf, bell, high shelf.
int engineBandType(int planType)
{
    // Type 1 and any number not listed both end up as a bell.
    switch (planType)
    {
        case 0: return eqtype::lowShelf;
        case 2: return eqtype::highShelf;
        default: return eqtype::bell;
    }
}

void copyPlannedSettings(const MelodicPartFxSettings& from, StemFxParams& to)
{
    to.enabled = from.enabled;
    to.eqLow = from.eqLow;
    to.eqMid = from.eqMid;
    to.eqHigh = from.eqHigh;
    to.comp = from.comp;
    to.delay = from.delay;
    to.reverb = from.reverb;
    to.limit = from.limit;

    // Start from a fresh state so that no band of an earlier song survives beyond the ones written
    // below.
    to.eq = ParametricEqState {};
    to.eq.bypass = from.eqBypass;
    // A plan with more bands than maxEqBands loses the surplus at the end of its list.
    to.eq.numBands = std::min(static_cast<int>(from.eqBands.size()), maxEqBands);
    for (int i = 0; i < to.eq.numBands; ++i)
    {
        const auto& band = from.eqBands[static_cast<size_t>(i)];
        to.eq.bands[i] = { engineBandType(band.type), band.freqHz, band.gainDb, band.q, 0, false };
    }

    to.compThresh = from.compThresh;
    to.compRatio = from.compRatio;
    to.compAttack = from.compAttack;
    to.compRelease = from.compRelease;
    to.compMakeup = from.compMakeup;
    to.compKnee = from.compKnee;
    to.compMix = from.compMix;
    to.compBypass = from.compBypass;

    to.delayTime = from.delayTime;
    to.delayFeedback = from.delayFeedback;
    to.delayMix = from.delayMix;
    to.delaySync = from.delaySync;
    to.delayDivision = from.delayDivision;
    to.delayWidth = from.delayWidth;
    to.delayPingPong = from.delayPingPong;
    to.delayLowCut = from.delayLowCut;
    to.delayHighCut = from.delayHighCut;
    to.delayOutputDb = from.delayOutputDb;
    to.delayBypass = from.delayBypass;

    to.reverbType = from.reverbType;
    to.reverbPreDelayMs = from.reverbPreDelayMs;
    to.reverbSync = from.reverbSync;
    to.reverbDivision = from.reverbDivision;
    to.reverbDecaySec = from.reverbDecaySec;
    to.reverbRoom = from.reverbRoom;
    to.reverbDamp = from.reverbDamp;
    to.reverbWet = from.reverbWet;
    to.reverbLowCut = from.reverbLowCut;
    to.reverbHighCut = from.reverbHighCut;
    to.reverbWidth = from.reverbWidth;
    to.reverbEarly = from.reverbEarly;
    to.reverbOutputDb = from.reverbOutputDb;
    to.reverbBypass = from.reverbBypass;

    to.limitBypass = from.limitBypass;
}
} // namespace

void applyMelodicPartFx(LayerFxBank& bank, const Arrangement& song)
{
    const auto plan = melodicPartFxPlan(song);

    // Held from the reset to the last publish, so another holder of this lock can't meet a bank
    // that is reset but not yet refilled.
    const juce::ScopedLock scoped(bank.lock);
    bank.resetToDefaults();
    for (const auto& part : plan)
    {
        // A part without a layer of its own is skipped, and the remaining parts are still applied.
        if (part.partIndex < 0 || part.partIndex >= fxLayerCount)
            continue;
        auto& channelBank = bank.banks[static_cast<size_t>(part.partIndex)];
        copyPlannedSettings(part.settings, channelBank.params[static_cast<size_t>(trackIndex(TrackId::Melody))]);
        // Publishing has to follow the copy, otherwise the previous values would be handed over.
        channelBank.publishParams();
    }
}
