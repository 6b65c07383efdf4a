#pragma once

#include "engine/vocal-bank-mix-inputs.h"
#include "project/export-effect-rack.h"
#include "project/export-snapshot.h"
#include "project/take-exports.h"

#include <memory>
#include <vector>

class NeuralBeatEngine;
struct NeuralResult;
class PluginFxRack;
class VocalBank;

// The copies an export takes of live state before its job is posted, so the job never reads
// the processor again.

/** The vocal takes the mix would play under these solos, in slot order, each duplicated. */
std::vector<VocalTakeCopy> copyVocalTakes(const VocalBank& vocals, const SoloState& solo);

/** The take's producer tag (the mono clip and the take sample it starts at), under the
    engine's result lock; an empty clip when the take has no tag. */
ProducerTagCopy copyProducerTag(NeuralBeatEngine& engine);

/** The export's view of a rack copy. */
std::shared_ptr<ExportEffectRack> exportRackOf(std::shared_ptr<PluginFxRack> rack);

/** What the edited mix of a take renders, reading the job's own copy of the take. */
EditedMixInputs editedMixInputsOf(std::shared_ptr<NeuralResult> take, const juce::File& takeAudioFile);
