#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file written without a name in the folder it will live in, and named only once it is
// complete (Linux O_TMPFILE, then linkat). A render that is killed part-way leaves nothing at
// all behind: the kernel frees a file that never got its name. Where the file system cannot
// make unnamed files, the file is written as ".<name>.partial" and renamed instead. A file of
// the target's name stays whole until the new one replaces it in one rename.
class UnnamedFile
{
public:
    /** Opens the file that will become target. */
    explicit UnnamedFile(const juce::File& target);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    bool openedOk() const { return descriptor >= 0; }

    /** The stream that writes the file (seekable, as the WAV writer needs); the caller owns it
        and must destroy it before giveName. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs the file's content to the disk. */
    bool sync();

    /** Gives the file its name (syncing it first when that has not been done), replacing a
        file of that name. */
    bool giveName();

    const juce::File target;

private:
    int descriptor = -1;
    bool synced = false;
    juce::File partial; // set only when the file system cannot make unnamed files
};
