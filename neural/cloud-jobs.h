#pragma once

#include "neural/cloud-job-client.h"
#include "neural/neural-beat-engine.h"

// The engine thread's remote jobs. The processor plugs them into its engine:
//   engine.setCloudJob([](NeuralBeatEngine& e) { runCloudGeneration(e); });
//   engine.setRecoveryJob([](NeuralBeatEngine& e) { runTrackRecovery(e); });

/** A fresh cloud take: posts request.json, records the job in result.json, downloads and
    loads the mix, then the stems and MIDI, writes transcription.json and loads the take
    again with its tracks. Every failure ends with one status line. */
void runCloudGeneration(NeuralBeatEngine& engine, const CloudClientLimits& limits = {});

/** RECOVER: completes a saved take's missing mix, stems and tracks from its cloud job, or
    by running transcribe.py once more for a local take, then loads it again. Never starts
    a new generation; the loaded take stays on every failure. */
void runTrackRecovery(NeuralBeatEngine& engine, const CloudClientLimits& limits = {});

namespace cloudjobs
{
inline constexpr const char* kSignInToGenerate = "Sign in to generate on AWS.";
inline constexpr const char* kRecoverySignIn = "Sign in to the original cloud service before recovery.";
inline constexpr const char* kRecoveryIncomplete = "Recovery incomplete. Original beat retained; use RECOVER to retry.";
} // namespace cloudjobs
