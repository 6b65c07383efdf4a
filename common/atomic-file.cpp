#include "common/atomic-file.h"

#include "common/process-temporaries.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace atomicfile
{
namespace
{
constexpr size_t kStreamBufferBytes = 32768;
// How much a write-behind stream gathers before it asks the disk for it.
constexpr juce::int64 kWritebackBytes = 4 * 1024 * 1024;
constexpr int kNameAttempts = 64;
// The umask narrows this, as it does for any new file.
constexpr mode_t kNewFileMode = 0666;

// Writes at explicit offsets through a buffer and remembers the first failure, so that a
// failure stays visible even to a caller that ignores the result of one write (as an audio
// writer does when it rewrites its header). A short write is retried for the rest; the
// retry of a write that ran out of space fails with the reason.
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream(int descriptorToUse, Writeback writebackToUse)
        : descriptor(descriptorToUse), writeback(writebackToUse)
    {
        buffer.reserve(kStreamBufferBytes);
    }

    bool write(const void* data, size_t numBytes) override
    {
        if (failed)
            return false;
        const auto* bytes = static_cast<const char*>(data);
        if (buffer.size() + numBytes > kStreamBufferBytes)
        {
            if (!flushBuffer())
                return false;
            if (numBytes >= kStreamBufferBytes)
            {
                if (!writeAll(bytes, numBytes, position))
                    return false;
                advance(numBytes);
                return true;
            }
        }
        buffer.insert(buffer.end(), bytes, bytes + numBytes);
        advance(numBytes);
        return true;
    }

    void flush() override { flushBuffer(); }

    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        if (newPosition < 0 || !flushBuffer())
            return false;
        position = newPosition;
        return true;
    }

    /** True when every byte written so far is in the file. */
    bool flushBuffer()
    {
        if (failed)
            return false;
        if (buffer.empty())
            return true;
        const auto start = position - static_cast<juce::int64>(buffer.size());
        const bool ok = writeAll(buffer.data(), buffer.size(), start);
        buffer.clear();
        return ok;
    }

    /** The size the file must have: the end of the furthest byte written. */
    juce::int64 expectedSize() const { return furthest; }

private:
    void advance(size_t numBytes)
    {
        position += static_cast<juce::int64>(numBytes);
        furthest = std::max(furthest, position);
    }

    bool writeAll(const char* bytes, size_t numBytes, juce::int64 offset)
    {
        while (numBytes > 0)
        {
            const auto written = ::pwrite(descriptor, bytes, numBytes, static_cast<off_t>(offset));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                failed = true;
                return false;
            }
            bytes += written;
            numBytes -= static_cast<size_t>(written);
            offset += written;
        }
        if (writeback == Writeback::AsWritten)
            startWritebackUpTo(offset);
        return true;
    }

    // Only starts the disk on the range; the closing sync still waits for all of it, and a
    // range it could not start is simply left to that sync.
    void startWritebackUpTo(juce::int64 end)
    {
        if (end - writebackFrom < kWritebackBytes)
            return;
        ::sync_file_range(descriptor, static_cast<off_t>(writebackFrom), static_cast<off_t>(end - writebackFrom),
                          SYNC_FILE_RANGE_WRITE);
        writebackFrom = end;
    }

    int descriptor;
    Writeback writeback;
    juce::int64 writebackFrom = 0;
    std::vector<char> buffer;
    juce::int64 position = 0;
    juce::int64 furthest = 0;
    bool failed = false;
};

// A hidden name beside the target that no listing of the target's kind picks up, opened
// only when it did not exist yet.
int openTemporaryBeside(const juce::File& target, juce::File& temporary)
{
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        temporary = target.getSiblingFile(
            processtemporaries::nameFor(target.getFileName(), juce::String(counter.fetch_add(1))));
        const int descriptor = ::open(temporary.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

void keepPermissionsOf(const juce::File& target, int descriptor)
{
    struct stat old {};
    if (::stat(target.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(descriptor, old.st_mode & 07777);
}

bool writeWholeAndSync(int descriptor, const ContentWriter& writeContent, Writeback writeback)
{
    CheckedFileStream stream(descriptor, writeback);
    if (!writeContent(stream) || !stream.flushBuffer())
        return false;
    struct stat written {};
    return ::fstat(descriptor, &written) == 0 && written.st_size == stream.expectedSize() && ::fsync(descriptor) == 0;
}

// Makes the rename itself durable. The new file is complete either way, so a folder that
// cannot be synced does not turn a finished write into a failure.
void syncFolder(const juce::File& folder)
{
    const int descriptor = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}
} // namespace

bool replaceWith(const juce::File& target, const ContentWriter& writeContent, Writeback writeback)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // What writes killed before they finished left here goes before this one adds its own.
    processtemporaries::removeLeftoversIn(target.getParentDirectory());
    juce::File temporary;
    const int descriptor = openTemporaryBeside(target, temporary);
    if (descriptor < 0)
        return false;

    keepPermissionsOf(target, descriptor);
    const bool written = writeWholeAndSync(descriptor, writeContent, writeback);
    const bool closed = ::close(descriptor) == 0;
    const auto temporaryPath = temporary.getFullPathName();
    if (!written || !closed || ::rename(temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink(temporaryPath.toRawUTF8());
        return false;
    }
    syncFolder(target.getParentDirectory());
    return true;
}

bool replaceBytes(const juce::File& target, const void* data, size_t size)
{
    return replaceWith(target, [data, size](juce::OutputStream& stream) { return size == 0 || stream.write(data, size); });
}
} // namespace atomicfile
