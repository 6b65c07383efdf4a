/*
 * Turns a job file into a checked RenderJob and writes the small text results of the job.
 * readRenderJob parses the JSON, settles the paths, then the numbers, and returns at the first
 * failure with its message. The writers for the error, done and plug-in state files share
 * replaceWithText, so each file is replaced as a whole.
 */
#include "instrument-service/render-job.h"

#include "common/atomic-file.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/rounding.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
constexpr const char* kDoneText = "ok";

bool replaceWithText(const juce::File& file, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so "ok" is handed over as two bytes.
    return atomicfile::replaceBytes(file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::File fileInJobFolder(const juce::File& jobFolder, const juce::String& path)
{
    // An empty path has to stay an empty File, which callers test for; getChildFile would turn it
    // into the folder itself.
    if (path.isEmpty())
        return {};
    return juce::File::isAbsolutePath(path) ? juce::File(path) : jobFolder.getChildFile(path);
}

// Where a path's links finally lead; the path itself when it does not exist.
juce::File resolved(const juce::File& file)
{
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free.
    const std::unique_ptr<char, decltype(&std::free)> path(::realpath(file.getFullPathName().toRawUTF8(), nullptr),
                                                           &std::free);
    return path != nullptr ? juce::File(juce::CharPointer_UTF8(path.get())) : file;
}

// The audio would replace a file the job reads or one the service writes beside it: the
// caller would lose its input, or read the audio as a result (or a result as the audio).
bool namesAJobFile(const RenderJob& job)
{
    const auto output = job.outputFile;
    for (const char* name : { resultfile::kError, resultfile::kDone, resultfile::kPluginState })
        if (output == job.resultFolder().getChildFile(name))
            return true;
    // Inputs are compared as written and at the end of their links: with a MIDI path m.mid linking
    // to real.mid, both names are refused as output. A job without a MIDI path has an empty File
    // here, which is skipped.
    for (const auto& input : { job.jobFile, job.midiFile })
        if (input != juce::File() && (output == input || output == resolved(input)))
            return true;
    return false;
}

double positiveOr(const juce::var& value, double fallback)
{
    // Only JSON numbers count. The text "120" or the value true gives the fallback, although var
    // would convert them to 120 and 1.
    if (!(value.isDouble() || value.isInt() || value.isInt64()))
        return fallback;
    const double number = value;
    return std::isfinite(number) && number > 0.0 ? number : fallback;
}

juce::int64 wholeSamples(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    // A missing or non-numeric value becomes 0, which readRenderJob refuses as a length.
    if (!value.isDouble())
        return 0;
    const double number = value;
    // Out-of-range numbers only have to stay out of range; the check below refuses them.
    if (!std::isfinite(number) || number > 1.0e15 || number < -1.0e15)
        return -1;
    // Cuts the fraction off: 48000.9 gives 48000, and 0.5 gives 0.
    return static_cast<juce::int64>(number);
}
} // namespace

juce::String readRenderJob(const juce::File& jobFile, RenderJob& job)
{
    // Clears leftovers from an earlier job. jobFile is set before any check because resultFolder()
    // derives from it, both in namesAJobFile and when a failure is reported.
    job = {};
    job.jobFile = jobFile;
    const auto folder = jobFile.getParentDirectory();

    juce::var json;
    if (guardedjson::readFile(jobFile, json).failed() || !jsonvalues::isObject(json))
        return servicemessage::kUnreadableJob;

    job.outputFile = fileInJobFolder(folder, json["output"].toString());
    job.midiFile = fileInJobFolder(folder, json["midi"].toString());
    // The parent must be the job's folder exactly: "out.wav" passes, "sub/out.wav" does not.
    if (job.outputFile == juce::File() || job.outputFile.getParentDirectory() != folder || namesAJobFile(job))
        return servicemessage::kInvalidOutputPath;

    // The fallback of 0 lies below kMinRate, so a missing rate is refused further down, whereas a
    // missing bpm becomes 120.
    job.rate = positiveOr(json["rate"], 0.0);
    job.samples = wholeSamples(json["samples"]);
    job.bpm = positiveOr(json["bpm"], renderlimits::kDefaultBpm);
    job.font = jsonvalues::toInt(json["font"], -1);
    job.pluginXml = json["pluginXml"].toString();
    job.pluginState = json["pluginState"].toString();
    job.testAutoApply = static_cast<bool>(json["testAutoApply"]);

    // The upper bound of 172800000 samples, one hour at 48000 Hz, also fits an int, which
    // Application::render() needs when it narrows the count.
    if (job.rate < renderlimits::kMinRate || job.rate > renderlimits::kMaxRate || job.samples <= 0
        || job.samples > renderlimits::kMaxSamples)
        return servicemessage::kInvalidLengthOrRate;
    return {};
}

bool writeErrorFile(const juce::File& folder, const juce::String& message)
{
    // The var made from this pointer takes ownership of the object, so nothing deletes it here.
    auto* object = new juce::DynamicObject();
    object->setProperty("error", message);
    // Reducing every line end to \n first keeps an existing \r\n from becoming \r\r\n in the
    // second replacement.
    const auto text = juce::JSON::toString(juce::var(object), false)
                          .replace("\r\n", "\n")
                          .replace("\n", "\r\n");
    return replaceWithText(folder.getChildFile(resultfile::kError), text);
}

bool writeDoneFile(const juce::File& folder)
{
    return replaceWithText(folder.getChildFile(resultfile::kDone), kDoneText);
}

bool writePluginStateFile(const juce::File& folder, const juce::MemoryBlock& state)
{
    return replaceWithText(folder.getChildFile(resultfile::kPluginState), state.toBase64Encoding());
}
