/*
 * Moves the process into the sandbox before the first input, then gives targets folders and input
 * files there and splits inputs between readers.
 */
#include "support/fuzz-files.h"

#include "support/sandbox.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sandbox::enter();
    std::atexit(sandbox::leave);
    return 0;
}

namespace fuzzfiles
{
juce::File writeInput(const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    // JUCE opens an existing file at its end, so without the rewind and truncate an earlier
    // input's bytes would remain.
    juce::FileOutputStream stream(file);
    const bool written = stream.openedOk() && stream.setPosition(0) && stream.truncate().wasOk()
                         && stream.write(data, size);
    // Writes are buffered, so a disk error may show only after this flush.
    stream.flush();
    if (!written || stream.getStatus().failed())
    {
        std::fputs("the fuzz input could not be written to the sandbox\n", stderr);
        std::abort();
    }
    return file;
}

juce::File workFolder(const juce::String& name)
{
    const auto folder = sandbox::root().getChildFile("fuzz").getChildFile(name);
    folder.createDirectory();
    return folder;
}

void readWithPickedReader(const uint8_t* data, size_t size, std::initializer_list<InputReader> readers)
{
    // Guards data[0] and the modulo by zero; with two readers, a first byte of 5 picks the second.
    if (size == 0 || readers.size() == 0)
        return;
    (*(readers.begin() + data[0] % readers.size()))(data + 1, size - 1);
}
} // namespace fuzzfiles
