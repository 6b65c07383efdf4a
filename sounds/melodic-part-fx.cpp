/*
 * Chooses the starting delay and reverb of the song's first melodic parts by the kind of preset
 * each one plays. melodicPartFxPlan looks up the preset record, settingsFor picks a column from
 * it, and whatever a column does not cover keeps the defaults of MelodicPartFxSettings.
 */
#include "sounds/melodic-part-fx.h"

#include "sounds/melody-track.h"
#include "sounds/preset-catalogue.h"

#include <algorithm>
#include <array>

namespace
{

// Knob and mix state one amount on two scales: delayMix is delayKnob times 0.42 and reverbWet is
// reverbKnob times 0.55, so 0.238095 gives 0.1 for keys. Change both together.
struct FxColumn
{
    float delayKnob;
    float reverbKnob;
    float delayMix;
    int delayDivision;
    int reverbType;
    float reverbDecaySec;
    float reverbWet;
};

constexpr FxColumn kKeys { 0.238095f, 0.290909f, 0.1f, 3, 2, 1.45f, 0.16f };
constexpr FxColumn kGuitar { 0.178571f, 0.218182f, 0.075f, 8, 0, 1.05f, 0.12f };
constexpr FxColumn kOther { 0.107143f, 0.163636f, 0.045f, 3, 2, 1.3f, 0.09f };

MelodicPartFxSettings settingsFor(const InstSpec& preset)
{
    const bool keys = preset.voiceKind == 5 || preset.voiceKind == 12 || categoryContains(preset.category, "piano")
        || categoryContains(preset.category, "keys");
    const bool guitar = preset.voiceKind == 10 || categoryContains(preset.category, "guitar");
    // A preset that is both keeps the keys' space but the guitar's reverb type and delay rhythm.
    const FxColumn& space = keys ? kKeys : (guitar ? kGuitar : kOther);
    // A preset of voiceKind 5 in a guitar category gets delayMix 0.1 and decay 1.45 from kKeys,
    // but delayDivision 8 and reverbType 0 from kGuitar.
    const FxColumn& rhythm = guitar ? kGuitar : space;
    MelodicPartFxSettings settings;
    settings.delay = space.delayKnob;
    settings.reverb = space.reverbKnob;
    settings.delayMix = space.delayMix;
    settings.reverbWet = space.reverbWet;
    settings.reverbDecaySec = space.reverbDecaySec;
    settings.delayDivision = rhythm.delayDivision;
    settings.reverbType = rhythm.reverbType;
    return settings;
}

} // namespace

std::vector<MelodicPartFx> melodicPartFxPlan(const Arrangement& song)
{
    std::vector<MelodicPartFx> plan;
    const size_t count = std::min(song.melodicParts.size(), static_cast<size_t>(kMelodicPartFxLimit));
    for (size_t i = 0; i < count; ++i)
        plan.push_back({ static_cast<int>(i), settingsFor(*findPresetRecord(song.melodicParts[i].instId)) });
    return plan;
}
