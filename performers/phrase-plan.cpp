/*
 * Lays the planned layers over eight bars and decides for each bar whether a layer plays, how
 * densely and how loudly. buildPhrasePlan derives genre flags once, then walks bars and, inside
 * each bar, layers in plan order, passing a fresh cue to the rule for its role. Some rules draw
 * from one generator seeded from the style, so the same plan and style give the same phrase, while
 * reordering bars, layers or draws changes later cues. Performers read the result through
 * findLayerCue.
 */
#include "performers/phrase-plan.h"

#include "genres/layer-plan.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

namespace
{
constexpr uint32_t kPhraseSeedMultiplier = 0x85EBCA77u;
constexpr uint32_t kPhraseSeedAddend = 0x9E3779B9u;
constexpr int kLeadDropBar = 5;

struct PhraseFlags
{
    bool trapLike;
    bool rnbOrHipHop;
    bool boomBap;
    float bedScale;
    float space;
    float counterResponse;
};

void cueLead(LayerCue& cue, int bar, int section, const PhraseFlags& flags, uint64_t& state)
{
    // The draw comes last in the condition, so only trap-like styles step the generator here, and
    // only in bar 5, the second layer-shift bar. A space of 0.4 gives a 22% chance that the lead
    // drops out.
    if (flags.trapLike && bar == kLeadDropBar && rng::unitFloat(state) < flags.space * 0.55f)
    {
        cue.active = false;
        cue.density = 0.0f;
        return;
    }
    if (section == PhraseSection::Develop)
        cue.density *= 1.08f;
    else if (section == PhraseSection::Cadence)
        cue.velocityScale = 0.92f;
}

void cueBed(LayerCue& cue, int bar, int section, const PhraseFlags& flags)
{
    // Trap-like phrases hold the bed back for the opening bar; it enters in bar 1.
    if (flags.trapLike && bar == 0)
    {
        cue.active = false;
        cue.density = 0.0f;
        return;
    }
    if (section == PhraseSection::Cadence)
        cue.velocityScale = 0.88f;
    else if (section == PhraseSection::LayerShift)
        cue.density *= flags.trapLike ? 0.55f : flags.bedScale;
    cue.lift = flags.rnbOrHipHop && section == PhraseSection::Develop;
}

void cueCounter(LayerCue& cue, int section, const PhraseFlags& flags, uint64_t& state)
{
    // The counter-melody is silent at first, left to chance in the middle sections and certain in
    // the cadence. R&B and hip-hop skip the develop draw because the test short-circuits, so they
    // use fewer generator steps than other genres. A response of 0.5 becomes a 65% chance in a
    // layer-shift bar.
    switch (section)
    {
        case PhraseSection::Establish: cue.active = false; break;
        case PhraseSection::Develop:
            cue.density *= 0.85f;
            cue.active = flags.rnbOrHipHop || rng::unitFloat(state) < flags.counterResponse;
            break;
        case PhraseSection::LayerShift:
            cue.active = rng::unitFloat(state) < flags.counterResponse + 0.15f;
            cue.density *= 0.7f;
            break;
        default:
            cue.density *= 0.75f;
            cue.velocityScale = 0.9f;
            break;
    }
}

void cueTexture(LayerCue& cue, int bar, int section, const PhraseFlags& flags)
{
    if (!flags.trapLike)
        return;
    // Of the two establish bars only bar 1 has texture, so in trap-like styles it enters together
    // with the bed.
    if (section == PhraseSection::Establish)
        cue.active = bar == 1;
    else if (section == PhraseSection::Cadence)
        cue.density *= 0.6f;
}

void cueAccent(LayerCue& cue, int section, const PhraseFlags& flags)
{
    cue.density *= 0.65f;
    cue.active = section == PhraseSection::Develop || section == PhraseSection::Cadence
        || (section == PhraseSection::LayerShift && flags.boomBap);
    // Runs after the 0.65 scaling, so it acts as a floor: a planned 0.6 falls to 0.39 and is
    // raised to 0.55, while 0.9 stays at 0.585.
    if (flags.boomBap && section == PhraseSection::LayerShift)
        cue.density = std::max(cue.density, 0.55f);
}
} // namespace

PhrasePlan buildPhrasePlan(const LayerPlan& plan, const ParsedStyle& style)
{
    // The plan's genre takes precedence over the style's profile. Apart from drill, which matches
    // anywhere in the name, the flags need the exact lower-case word.
    const juce::String genre = (plan.genre.isNotEmpty() ? plan.genre : style.profileId).toLowerCase();
    PhraseFlags flags {};
    flags.trapLike = genre == "trap" || genre.contains("drill");
    flags.rnbOrHipHop = genre == "rnb" || genre == "hiphop";
    flags.boomBap = genre == "boombap";
    flags.bedScale = genre == "rnb" ? 1.12f : 0.95f;
    flags.space = plan.defaults.weights[1];
    flags.counterResponse = plan.defaults.weights[2];

    // The cast keeps 32 bits of the mixed seed before widening it to the generator's state.
    uint64_t state = static_cast<uint32_t>(style.seed * kPhraseSeedMultiplier + kPhraseSeedAddend);

    PhrasePlan phrase;
    for (int bar = 0; bar < kPhraseBars; ++bar)
    {
        const int section = bar / 2;
        phrase.barSection[static_cast<size_t>(bar)] = section;
        for (const auto& layer : plan.layers)
        {
            LayerCue cue;
            cue.role = static_cast<int>(layer.role);
            cue.density = layer.density;
            cue.registerShift = layer.registerShift;
            switch (layer.role)
            {
                case Lead: cueLead(cue, bar, section, flags, state); break;
                case Bed:
                case ChordBed: cueBed(cue, bar, section, flags); break;
                case CounterMelody: cueCounter(cue, section, flags, state); break;
                case Texture: cueTexture(cue, bar, section, flags); break;
                case Accent: cueAccent(cue, section, flags); break;
                // Bass has no rule of its own and keeps the planned density and register in all
                // eight bars.
                default: break;
            }
            phrase.barCues[static_cast<size_t>(bar)].push_back(cue);
        }
    }
    return phrase;
}

// Inactive cues are returned too, so null means that the role is not planned at all. The pointer
// refers into the phrase and must not outlive it. When two layers share a role, both performers'
// lookups get the first one's cue.
const LayerCue* findLayerCue(const PhrasePlan& phrase, int bar, int role)
{
    const auto& cues = phrase.barCues[static_cast<size_t>(std::clamp(bar, 0, kPhraseBars - 1))];
    for (const auto& cue : cues)
        if (cue.role == role)
            return &cue;
    return nullptr;
}
