#include "neural/process-group.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>

namespace
{
/** The state letter and the group of one process from /proc/<pid>/stat; false when it is gone. */
bool readStat(const char* pidText, char& state, long& group)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%s/stat", pidText);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    if (!read)
        return false;
    // The command name in parentheses may hold anything, spaces and ")" included: the
    // fields after it start behind the last ")".
    const char* end = std::strrchr(line, ')');
    if (end == nullptr)
        return false;
    int parent = 0;
    return std::sscanf(end + 1, " %c %d %ld", &state, &parent, &group) == 3;
}

bool isNumber(const char* text)
{
    if (*text == 0)
        return false;
    for (; *text != 0; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}
} // namespace

namespace processgroup
{
bool hasRunningMembers(pid_t group)
{
    if (group <= 0)
        return false;
    if (::kill(-group, 0) == -1 && errno == ESRCH)
        return false;

    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return true; // cannot tell: the group was there a moment ago
    bool running = false;
    while (const dirent* entry = ::readdir(processes))
    {
        if (!isNumber(entry->d_name))
            continue;
        char state = 0;
        long memberGroup = 0;
        if (readStat(entry->d_name, state, memberGroup) && memberGroup == group && state != 'Z' && state != 'X'
            && state != 'x')
        {
            running = true;
            break;
        }
    }
    ::closedir(processes);
    return running;
}
} // namespace processgroup
