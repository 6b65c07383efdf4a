/*
 * Connects the renderer folder's files to values the studio can use. JSON is read through
 * readObject, which gives a void value on failure, so callers index the answer without checking it
 * first. Paths found in those files take a stricter route: realPathOf follows their links, the
 * checks run on the resolved path, and that resolved path is what the caller gets. Failures come
 * back as an invalid File, an empty string, void or false.
 */
#include "neural/take-files.h"

#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/paths.h"
#include "common/regular-file.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace takefiles
{
namespace
{
constexpr juce::int64 kLargestRuntimeFileBytes = 64 * 1024;
constexpr juce::int64 kLargestPendingTakeBytes = 16 * 1024;

/** The path with every link followed, or empty when it does not resolve. */
juce::String realPathOf(const juce::String& path)
{
    char resolved[PATH_MAX];
    // realpath fails when a part of the path does not exist, so a non-empty answer also means the
    // file was there.
    if (::realpath(path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

juce::File resolveRegularFile(const juce::String& path, bool mustBeExecutable)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath(path))
        return {};
    const auto resolved = realPathOf(path);
    if (resolved.isEmpty())
        return {};

    // The regular-file test is needed besides the executable one below: a folder has execute bits
    // too and would pass access with X_OK.
    struct stat info {};
    if (::stat(resolved.toRawUTF8(), &info) != 0 || ! S_ISREG(info.st_mode))
        return {};
    if (mustBeExecutable && ::access(resolved.toRawUTF8(), X_OK) != 0)
        return {};
    return juce::File(resolved);
}
} // namespace

juce::File rendererFolder()
{
    return paths::neuralRendererFolder();
}

juce::File createTakeFolder(const juce::File& renderer)
{
    const auto id = juce::Uuid().toString().toLowerCase().removeCharacters("-");
    const auto folder = renderer.getChildFile(kTakesFolderName).getChildFile(id);
    // createDirectory also succeeds on a folder that already exists, so exists() is what keeps a
    // new take out of an old one's folder. Missing parents are created along the way.
    if (folder.exists() || ! folder.createDirectory())
        return {};
    return folder;
}

juce::var readObject(const juce::File& file, juce::int64 maxBytes)
{
    const auto value = guardedjson::readFile(file, maxBytes);
    return value.isObject() ? value : juce::var();
}

bool writeObject(const juce::File& file, const juce::var& value)
{
    return atomicfile::replaceText(file, juce::JSON::toString(value));
}

juce::String readStatusMessage(const juce::File& takeFolder)
{
    const auto status = readObject(takeFolder.getChildFile(kStatusFile), kLargestStatusFileBytes);
    // Indexing a void status gives void again, so a missing file and a missing message both end as
    // the empty string.
    const auto& message = status["message"];
    return message.isString() ? message.toString() : juce::String();
}

bool writePendingCloudTake(const juce::File& renderer, const juce::File& takeFolder)
{
    return atomicfile::replaceText(renderer.getChildFile(kPendingCloudTakeFile), takeFolder.getFullPathName());
}

juce::File readPendingCloudTake(const juce::File& renderer)
{
    const auto text = regularfile::readText(renderer.getChildFile(kPendingCloudTakeFile), kLargestPendingTakeBytes);
    if (! text.has_value())
        return {};
    const auto path = text->trim();
    // Only the form of the path is checked; the folder it names may be gone by now.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

bool resultSucceeded(const juce::var& result)
{
    const auto& success = result["success"];
    // The type is tested first because a var holding 1 would also convert to true.
    return success.isBool() && static_cast<bool>(success);
}

juce::String renderFailureText(const juce::var& result, const juce::File& takeFolder)
{
    const auto& error = result["error"];
    if (error.isString() && error.toString().isNotEmpty())
        return "Render failed: " + error.toString();
    return "Render failed: See render.log in " + takeFolder.getFullPathName();
}

juce::File resolveRunnableFile(const juce::String& path)
{
    return resolveRegularFile(path, true);
}

juce::File resolveScript(const juce::File& renderer, const juce::String& scriptName)
{
    return resolveRegularFile(renderer.getChildFile(scriptName).getFullPathName(), false);
}

juce::File fileInsideTakeFolder(const juce::File& takeFolder, const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath(path) || takeFolder == juce::File())
        return {};
    const auto folder = realPathOf(takeFolder.getFullPathName());
    // juce::File expands a leading "~", which realpath does not do.
    const auto resolved = realPathOf(juce::File(path).getFullPathName());
    if (folder.isEmpty() || resolved.isEmpty())
        return {};
    const auto file = juce::File(resolved);
    // Both sides are resolved before comparing: for the folder /a/t, the path /a/t/../x.wav
    // becomes /a/x.wav and is refused. The folder itself is no child and is refused too.
    if (! file.isAChildOf(juce::File(folder)))
        return {};
    return file;
}

RendererRuntime readRuntime(const juce::File& renderer)
{
    const auto runtime = readObject(renderer.getChildFile(kRuntimeFile), kLargestRuntimeFileBytes);
    // Each key is judged alone, so one unusable path leaves the other intact.
    auto pathOf = [&runtime](const char* key)
    {
        const auto& value = runtime[key];
        return value.isString() ? resolveRunnableFile(value.toString()) : juce::File();
    };
    return { pathOf("python"), pathOf("transcription_python") };
}
} // namespace takefiles
