#include "project/mp3-encoding.h"

#include "common/paths.h"
#include "common/process-temporaries.h"

#include <cstdio>

namespace mp3encoding
{
namespace
{
constexpr const char* kEncoderName = "ffmpeg";
constexpr const char* kToolsFolder = "Tools";
constexpr const char* kBitRate = "320k";
// A full song encodes in seconds; an encoder still running after this is stuck.
constexpr int kLongestEncodeMilliseconds = 10 * 60 * 1000;
constexpr int kOutputChunkBytes = 4096;

constexpr const char* kEncoderMissing = "MP3 encoder (ffmpeg) not found.";
constexpr const char* kEncodeFailed = "Could not encode the MP3 file.";
constexpr const char* kCouldNotFinish = "Could not finish saving the export.";

// Named as this process's temporary, so the next write into the folder removes it when a
// kill kept the export from doing so.
juce::File hiddenSibling(const juce::File& destination, const char* extension)
{
    return destination.getSiblingFile(processtemporaries::nameFor(
        destination.getFileNameWithoutExtension() + extension, juce::Uuid().toString()));
}

// Reads and drops the encoder's output while it runs, so a chatty encoder never stalls on a
// full pipe, and stops one that runs far too long.
bool runToCompletion(juce::ChildProcess& process)
{
    char chunk[kOutputChunkBytes];
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kLongestEncodeMilliseconds;
    while (process.isRunning())
    {
        if (process.readProcessOutput(chunk, sizeof(chunk)) <= 0)
            juce::Thread::sleep(5);
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            process.kill();
            return false;
        }
    }
    return process.getExitCode() == 0;
}
} // namespace

bool isMp3Destination(const juce::File& destination)
{
    return destination.hasFileExtension("mp3");
}

juce::File findEncoder()
{
    const juce::File candidates[] {
        paths::userApplicationDataFolder().getChildFile(kToolsFolder).getChildFile(kEncoderName),
        juce::File("/opt/homebrew/bin/ffmpeg"),
        juce::File("/usr/bin/ffmpeg"),
        juce::File("/usr/local/bin/ffmpeg"),
    };
    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    for (const auto& folder : juce::StringArray::fromTokens(path, ":", {}))
        if (folder.isNotEmpty())
            if (const auto candidate = juce::File(folder).getChildFile(kEncoderName); candidate.existsAsFile())
                return candidate;
    return {};
}

juce::File temporaryWavBeside(const juce::File& destination)
{
    return hiddenSibling(destination, ".wav");
}

juce::String encodeWavToMp3(const juce::File& wav, const juce::File& destination)
{
    const auto encoder = findEncoder();
    if (!encoder.existsAsFile())
        return kEncoderMissing;

    const auto encoded = hiddenSibling(destination, ".mp3");
    juce::ChildProcess process;
    const juce::StringArray arguments { encoder.getFullPathName(), "-nostdin", "-hide_banner", "-loglevel", "error",
                                        "-y", "-i", wav.getFullPathName(), "-vn", "-codec:a", "libmp3lame",
                                        "-b:a", kBitRate, "-f", "mp3", encoded.getFullPathName() };
    const bool encodedOk = process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
                           && runToCompletion(process) && encoded.getSize() > 0;
    if (!encodedOk)
    {
        encoded.deleteFile();
        return kEncodeFailed;
    }
    // A rename replaces the destination in one step; moving through the framework would
    // delete the old file first.
    if (std::rename(encoded.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        encoded.deleteFile();
        return kCouldNotFinish;
    }
    return {};
}
} // namespace mp3encoding
