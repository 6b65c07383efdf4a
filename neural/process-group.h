#pragma once

#include <sys/types.h>

// The members of a process group that still run. A killed process that nobody has reaped
// yet (a zombie: its parent died and the system's first process does not collect it) still
// belongs to its group but runs no more, so it does not count.
namespace processgroup
{
/** True while any process of the group runs (any state but zombie or dead). */
bool hasRunningMembers(pid_t group);
} // namespace processgroup
