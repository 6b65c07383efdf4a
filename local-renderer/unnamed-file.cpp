/*
 * Writes a file that stays out of sight until it is complete, then puts it under its target name
 * in one rename. The constructor picks one of two ways, and an empty partial marks the unnamed one
 * for giveName and the destructor. Streams from createStream borrow the descriptor, which
 * UnnamedFile closes, so they must not outlive it.
 */
#include "local-renderer/unnamed-file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Writes at its own position with pwrite, so the writer can go back to fill in a header.
class DescriptorStream : public juce::OutputStream
{
public:
    explicit DescriptorStream(int fileDescriptor) : descriptor(fileDescriptor) {}

    void flush() override {}
    bool setPosition(juce::int64 newPosition) override
    {
        position = newPosition;
        return newPosition >= 0;
    }
    juce::int64 getPosition() override { return position; }
    bool write(const void* data, size_t bytes) override
    {
        const auto* from = static_cast<const char*>(data);
        while (bytes > 0)
        {
            // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped.
            // An interrupted call is repeated; a result of 0 counts as failure, or the loop might
            // never end.
            const auto written = ::pwrite(descriptor, from, bytes, (off_t) position);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            from += written;
            bytes -= (size_t) written;
            position += written;
        }
        return true;
    }

private:
    int descriptor;
    juce::int64 position = 0;
};
} // namespace

UnnamedFile::UnnamedFile(const juce::File& targetFile) : target(targetFile)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    descriptor = ::open(folder.toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    // Any failure to open an unnamed file leads to the fallback below, which empties a partial
    // file left by an earlier run. If that fails too, descriptor stays negative and openedOk says
    // so.
    if (descriptor >= 0)
        return;
    partial = target.getSiblingFile("." + target.getFileName() + ".partial");
    descriptor = ::open(partial.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
}

UnnamedFile::~UnnamedFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
    if (partial != juce::File())
        partial.deleteFile();
}

std::unique_ptr<juce::OutputStream> UnnamedFile::createStream()
{
    return std::make_unique<DescriptorStream>(descriptor);
}

bool UnnamedFile::sync()
{
    // Later writes do not clear synced, so writing must be finished before this call.
    synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    return synced;
}

bool UnnamedFile::giveName()
{
    if (!synced && !sync())
        return false;
    const auto path = target.getFullPathName();
    if (partial != juce::File())
    {
        const bool moved = ::rename(partial.getFullPathName().toRawUTF8(), path.toRawUTF8()) == 0;
        // Once renamed, the file no longer belongs to the destructor's clean-up.
        if (moved)
            partial = juce::File();
        return moved;
    }
    // A link cannot replace a file, so the file is linked under a hidden name and renamed over
    // the target: a file of that name stays whole until the new one takes its place.
    const auto hidden = target.getSiblingFile("." + target.getFileName() + "."
                                              + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64())
                                              + ".naming")
                            .getFullPathName();
    // Following this link reaches the open file itself, which has no path of its own to link from.
    const auto self = "/proc/self/fd/" + juce::String(descriptor);
    if (::linkat(AT_FDCWD, self.toRawUTF8(), AT_FDCWD, hidden.toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    // On failure the hidden name is removed, so no stray link keeps the file in the folder.
    if (::rename(hidden.toRawUTF8(), path.toRawUTF8()) == 0)
        return true;
    ::unlink(hidden.toRawUTF8());
    return false;
}
