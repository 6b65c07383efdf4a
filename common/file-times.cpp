#include "common/file-times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace filetimes
{
namespace
{
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;


int64_t milliseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * kMillisecondsPerSecond
           + static_cast<int64_t>(time.tv_nsec) / kNanosecondsPerMillisecond;
}
} // namespace

int64_t arrivalTimeMilliseconds(const juce::File& file)
{
    // The status-change time moves with every rename, copy and touch, so it is the file's
    // arrival or later: a test against it can only err on the side of keeping the file.
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return milliseconds(info.st_ctim);
}

int64_t modificationTimeMilliseconds(const juce::File& file)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return milliseconds(info.st_mtim);
}

bool setModificationTimeMilliseconds(const juce::File& file, int64_t milliseconds)
{
    auto seconds = milliseconds / kMillisecondsPerSecond;
    auto remainder = milliseconds % kMillisecondsPerSecond;
    if (remainder < 0)
    {
        remainder += kMillisecondsPerSecond;
        --seconds;
    }
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(remainder * kNanosecondsPerMillisecond);
    return ::utimensat(AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}
} // namespace filetimes
