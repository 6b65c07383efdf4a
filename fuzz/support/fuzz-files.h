#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: it runs in a sandbox (HOME, TMPDIR and the XDG folders in
// a fresh temporary folder that is removed at exit), so a reader that looks for its file in
// the user's folders finds the fuzzer's input there and nothing of the real user.
namespace fuzzfiles
{
/** Replaces the file (making its folder) with exactly these bytes. */
juce::File writeInput(const juce::File& file, const uint8_t* data, size_t size);

/** A folder inside the sandbox, made on first use and kept for the whole run. */
juce::File workFolder(const juce::String& name);
} // namespace fuzzfiles
