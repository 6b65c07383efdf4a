#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// What every fuzz target shares: it runs in a sandbox (HOME, TMPDIR and the XDG folders in
// a fresh temporary folder that is removed at exit), so a reader that looks for its file in
// the user's folders finds the fuzzer's input there and nothing of the real user.
namespace fuzzfiles
{
/** Replaces the file (making its folder) with exactly these bytes. */
juce::File writeInput(const juce::File& file, const uint8_t* data, size_t size);

/** A folder inside the sandbox, made on first use and kept for the whole run. */
juce::File workFolder(const juce::String& name);

/** A reader of one kind of file a target covers. */
using InputReader = void (*)(const uint8_t* data, size_t size);

/** For targets of several files: the input's first byte picks the reader (in turn), which gets
    the rest of the input. An empty input reads nothing. */
void readWithPickedReader(const uint8_t* data, size_t size, std::initializer_list<InputReader> readers);
} // namespace fuzzfiles
