/*
 * Gathers what a generation needs before it starts: the family, the direction text, a seed and the
 * request object. The two refusal checks return a message for the user, and an empty string means
 * go ahead. An empty generation URL stands for the local renderer in these checks.
 */
#include "editor/generation-request.h"

#include "genres/genre-vocabulary.h"
#include "neural/generation-endpoint.h"
#include "neural/take-files.h"

namespace generationrequest
{
juce::String familyFor(const juce::String& genreText)
{
    const auto id = normaliseGenreId(genreText);
    return id.isNotEmpty() ? id : juce::String(kDefaultFamily);
}

juce::String directionFor(const juce::String& emotionText, const juce::String& referenceText)
{
    return emotionText + ". " + referenceText;
}

int drawSeed()
{
    // Seeded once per thread, at the first call there, so threads share no generator state after
    // that.
    thread_local juce::Random generator { juce::Random::getSystemRandom().nextInt64() };
    // The upper bound of nextInt is exclusive, so + 1 lets kHighestSeed itself be drawn. The sum
    // is 2147483647, the largest 32-bit int, so a higher constant would overflow.
    return generator.nextInt(kHighestSeed + 1);
}

juce::var makeRequest(const juce::String& family, const juce::String& direction, int seed,
                      const juce::String& referenceAudio)
{
    // The object is reference counted, and the var returned below takes ownership of it, so
    // nothing here deletes it.
    auto* request = new juce::DynamicObject();
    request->setProperty("family", family);
    request->setProperty("direction", direction);
    request->setProperty("duration", kTakeSeconds);
    request->setProperty("planner", true);
    request->setProperty("seed", seed);
    // Without a reference the property is absent rather than present and empty.
    if (referenceAudio.isNotEmpty())
        request->setProperty("reference_audio", referenceAudio);
    return juce::var(request);
}

juce::String endpointRefusal(const juce::String& generationUrl, const juce::String& authHeader,
                             const juce::File& rendererFolder)
{
    if (generationUrl.isNotEmpty())
    {
        if (!generationendpoint::isAllowedGenerationUrl(generationUrl) || authHeader.isEmpty())
            return kCloudNeedsHttps;
        return {};
    }
    const auto runtime = takefiles::readRuntime(rendererFolder);
    if (runtime.python == juce::File() || takefiles::resolveScript(rendererFolder, takefiles::kRenderScript) == juce::File())
        return kLocalNotInstalled;
    return {};
}

juce::String referenceRefusal(bool cloud, const juce::String& referenceAudio)
{
    if (referenceAudio.isEmpty())
        return {};
    // Tested before the file, so a cloud request gets this message even when the file is missing
    // as well.
    if (cloud)
        return kNoCloudReference;
    return juce::File(referenceAudio).existsAsFile() ? juce::String() : juce::String(kReferenceMissing);
}
} // namespace generationrequest
