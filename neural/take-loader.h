#pragma once

#include "neural/neural-beat-engine.h"

/** Loads a finished take into the engine, on the engine thread: the rendered audio, its key,
    the parts cut from the stems that the transcription names, the instrument mix (the
    current parts' on a second pass, else the carried mix or the take's file) and the
    producer tag; then publishes it all, which raises resultSerial by one. Every failure
    sets the status and leaves the previous take in place. This is the engine's TakeLoader. */
void loadNeuralResult(NeuralBeatEngine& engine, const juce::File& takeFolder, const juce::var& render,
                      const juce::var& transcription, bool secondPass);
