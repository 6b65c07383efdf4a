#pragma once

#include "fx/mix-fx.h"
#include "fx/settings-handover.h"
#include "fx/stem-fx-params.h"

#include <array>

/** Pushes one channel's settings into its chain: the enable flag and every stage's settings,
    each held to the range the chain can play. */
void applyStemFxParams(MixFx& chain, const StemFxParams& params);

using StemFxChannels = std::array<StemFxParams, stemChannelCount>;

/** The settings and insert chains of eight channels, one per track. The message thread edits
    params and then calls publishParams; the audio thread calls applyPendingParams once per
    block, which copies the published settings into the chains only when they changed. */
class StemFxBank
{
public:
    StemFxBank();
    StemFxBank(const StemFxBank&) = delete;
    StemFxBank& operator=(const StemFxBank&) = delete;

    /** Prepares every chain, reads the developer bypass switch and applies all settings.
        Call only while no block runs. */
    void prepare(int blockSize, double sampleRate);

    /** Writer side: hands the current params to the audio thread, whole. */
    void publishParams();

    /** Audio thread: applies published settings; a bank not yet prepared keeps them waiting. */
    void applyPendingParams();

    /** True while published settings wait for the audio thread. */
    bool hasPendingParams() const { return handover.isDirty(); }

    StemFxChannels params;
    std::array<MixFx, stemChannelCount> chains;
    bool prepared = false;
    /** Set from the developer switch: the render engine skips this bank's chains. */
    bool bypassAll = false;

private:
    void applyParams(int channel);

    SettingsHandover<StemFxChannels> handover;
    // The audio thread's copy of the last settings taken from the hand-over.
    StemFxChannels applying;
};
