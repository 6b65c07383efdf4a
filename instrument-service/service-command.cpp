/*
 * Matches the argument array against a table of command words and argument counts, then copies the
 * arguments into the fields of the matching command; without a match the kind stays invalid.
 */
#include "instrument-service/service-command.h"

#include <array>

namespace
{
struct CommandRow
{
    const char* word;
    ServiceCommandKind kind;
    // Counts what follows the command word, so "render" with 1 needs an array of two.
    int argumentCount;
};

constexpr std::array<CommandRow, 3> kCommands { {
    { "scan", ServiceCommandKind::scanInstruments, 3 },
    { "scan-effects", ServiceCommandKind::scanEffects, 3 },
    { "render", ServiceCommandKind::render, 1 },
} };
} // namespace

ServiceCommand parseServiceCommand(const juce::StringArray& arguments)
{
    ServiceCommand command;
    // An empty argument is refused: no caller means it, and no file can be named by it.
    if (arguments.isEmpty() || arguments.contains({}))
        return command;

    for (const auto& row : kCommands)
    {
        // Word and count must both match exactly: "scan" with two arguments passes every row and
        // ends as invalid.
        if (arguments[0] != row.word || arguments.size() != row.argumentCount + 1)
            continue;

        command.kind = row.kind;
        // Both scans share the other branch; a new command with a different argument layout needs
        // a branch of its own.
        if (row.kind == ServiceCommandKind::render)
        {
            command.jobPath = arguments[1];
        }
        else
        {
            command.formatName = arguments[1];
            command.pluginFileOrIdentifier = arguments[2];
            command.scanOutputPath = arguments[3];
        }
        return command;
    }
    return command;
}
