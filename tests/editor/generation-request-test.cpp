/*
 * Exercises the free functions that decide what GENERATE sends, when a press is refused, which
 * take RECOVER picks up and which controls are enabled, with no window and no engine. Their inputs
 * are plain strings, flags, an environment variable and files in sandbox folders. A refusal is a
 * text for the user, and an empty text means the request may go ahead. The folder tests change one
 * file between calls, so the order of writes and deletes within a test is part of what it proves.
 */
#include "account/message-loop.h"
#include "editor/generation-controls.h"
#include "editor/generation-recovery.h"
#include "editor/generation-request.h"
#include "editor/reference-audio-file.h"
#include "neural/cloud-jobs.h"
#include "neural/take-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

// The rules behind GENERATE and RECOVER: the request, the endpoint and reference checks,
// which take RECOVER finishes, and which controls wait for a running job.
using accounttests::ScopedVariable;

namespace
{
// The text is written as it is and not parsed, so tests also use this for a script and for JSON of
// the wrong shape. A failed ASSERT returns from this helper only: the calling test is marked
// failed but carries on.
void writeJson(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text));
}

/** A take folder holding request.json and, when asked, result.json. */
juce::File makeTake(const juce::File& folder, bool withResult)
{
    // An empty object is enough, because the recovery cases expect this file to be picked whatever
    // it holds.
    writeJson(folder.getChildFile("request.json"), "{}");
    if (withResult)
        writeJson(folder.getChildFile("result.json"), R"({"success":true})");
    return folder;
}
} // namespace

TEST(GenerationRequest, familyAndDirectionFromTheThreeInputs)
{
    // An empty style and an unknown one both fall back to "trap"; a known one is matched whatever
    // its case and comes back in lower case.
    EXPECT_EQ(generationrequest::familyFor(""), "trap");
    EXPECT_EQ(generationrequest::familyFor("no such style"), "trap");
    EXPECT_EQ(generationrequest::familyFor("Drill"), "drill");
    // The mood and the reference are joined by ". ", and the separator stays when either side is
    // empty, so two empty inputs still give ". ".
    EXPECT_EQ(generationrequest::directionFor("", ""), ". ");
    EXPECT_EQ(generationrequest::directionFor("dark", ""), "dark. ");
    EXPECT_EQ(generationrequest::directionFor("", "Some Song"), ". Some Song");
}

TEST(GenerationRequest, theRequestNeverAsksForAKeyOrATempo)
{
    // The last argument is the reference audio path. An empty one leaves the reference_audio
    // member out altogether instead of sending an empty string.
    const auto plain = generationrequest::makeRequest("drill", "dark. x", 7, {});
    const auto guided = generationrequest::makeRequest("drill", "dark. x", 7, "/music/guide.wav");
    for (const auto& request : { plain, guided })
    {
        EXPECT_FALSE(request.hasProperty("key"));
        EXPECT_FALSE(request.hasProperty("bpm"));
        EXPECT_EQ(static_cast<int>(request["seed"]), 7);
    }
    EXPECT_FALSE(plain.hasProperty("reference_audio"));
    EXPECT_EQ(guided["reference_audio"].toString(), "/music/guide.wav");
    // Both ends of the range are allowed. The draws only sample it, so this catches a wrong range
    // rather than proving a right one.
    for (int draw = 0; draw < 200; ++draw)
    {
        const int seed = generationrequest::drawSeed();
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, generationrequest::kHighestSeed);
    }
}

TEST(GenerationRequest, theLocalRendererNeedsItsInterpreterAndScriptFromItsOwnFolder)
{
    const auto renderer = sandbox::freshFolder("renderer-check");
    // An empty address selects the local renderer. Its folder holds nothing yet, so both the
    // script and the settings are missing.
    EXPECT_EQ(generationrequest::endpointRefusal({}, {}, renderer), generationrequest::kLocalNotInstalled);

    // With the script in place from here on, each refusal in the loop can only come from the
    // interpreter named in runtime.json.
    writeJson(renderer.getChildFile("render.py"), "print()");
    // A bare name, a missing file, nothing, and a file that is not a program.
    for (const auto& python : { juce::String("python3"), juce::String("/no/such/python"), juce::String(),
                                renderer.getChildFile("render.py").getFullPathName() })
    {
        writeJson(renderer.getChildFile("runtime.json"), "{\"python\":\"" + python + "\"}");
        EXPECT_EQ(generationrequest::endpointRefusal({}, {}, renderer), generationrequest::kLocalNotInstalled) << python;
    }
    // This is the one accepted setting, an absolute path to an existing program, so the machine
    // running the test must have Python there.
    writeJson(renderer.getChildFile("runtime.json"), R"({"python":"/usr/bin/python3"})");
    EXPECT_EQ(generationrequest::endpointRefusal({}, {}, renderer), "") << "no sign-in header is needed here";

    // runtime.json still names a good interpreter, so the refusal now comes from the missing
    // script alone.
    ASSERT_TRUE(renderer.getChildFile("render.py").deleteFile());
    EXPECT_EQ(generationrequest::endpointRefusal({}, {}, renderer), generationrequest::kLocalNotInstalled);
}

TEST(GenerationRequest, theCloudNeedsHttpsAndTheHeaderOnTheAccountServiceOrAnotherHost)
{
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", "https://api.example.com");
    const juce::String header = "Authorization: Bearer t\r\n";
    // The folder stays empty, so the accepted addresses below also show that a cloud request needs
    // no local installation.
    const auto renderer = sandbox::freshFolder("renderer-cloud");
    EXPECT_EQ(generationrequest::endpointRefusal("https://api.example.com", header, renderer), "");
    // A missing sign-in header gets the same message as a plain http address, so the text alone
    // does not tell the two causes apart.
    EXPECT_EQ(generationrequest::endpointRefusal("https://api.example.com", "", renderer),
              generationrequest::kCloudNeedsHttps);
    EXPECT_EQ(generationrequest::endpointRefusal("https://other.example.com", header, renderer), "");
    EXPECT_EQ(generationrequest::endpointRefusal("http://other.example.com", header, renderer),
              generationrequest::kCloudNeedsHttps);
}

TEST(GenerationRequest, aStoredReferenceStopsCloudRequestsAndMissingFiles)
{
    const auto audio = sandbox::freshFolder("reference-rule").getChildFile("guide.wav");
    // Four bytes are no playable audio, but the rule accepts them: it looks at whether the file
    // exists, not at its content.
    ASSERT_TRUE(audio.replaceWithText("RIFF"));
    // The first argument is true for a cloud request. Without a stored path there is nothing to
    // refuse on either route.
    EXPECT_EQ(generationrequest::referenceRefusal(true, {}), "");
    EXPECT_EQ(generationrequest::referenceRefusal(false, {}), "");
    EXPECT_EQ(generationrequest::referenceRefusal(false, audio.getFullPathName()), "");
    // The file exists here, so it is the cloud route that causes the refusal; the next case keeps
    // the local route and takes the file away instead.
    EXPECT_EQ(generationrequest::referenceRefusal(true, audio.getFullPathName()), generationrequest::kNoCloudReference);
    EXPECT_EQ(generationrequest::referenceRefusal(false, audio.getFullPathName() + ".gone"),
              generationrequest::kReferenceMissing);
}

TEST(ReferenceAudioFile, readsTheGenresAbsolutePathAndNothingElse)
{
    const auto renderer = sandbox::freshFolder("references");
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "") << "no file";
    writeJson(renderer.getChildFile("audio-references.json"),
              R"({"trap":"/music/a.wav","drill":"","rnb":"relative.wav","pop":7})");
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "/music/a.wav");
    // In turn: an empty path, a relative path, a number, a genre not in the file and an empty
    // genre. Each reads as no reference.
    for (const char* genre : { "drill", "rnb", "pop", "rock", "" })
        EXPECT_EQ(referenceaudio::readAudioReferences(renderer, genre), "") << genre;
    // Valid JSON that is an array has no genres to look up and reads the same as a missing file.
    writeJson(renderer.getChildFile("audio-references.json"), "[1,2]");
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "");
}

TEST(RecoveryTarget, thePendingCloudTakeCountsOnlyInsideTheTakesFolder)
{
    const auto renderer = sandbox::freshFolder("recovery-renderer");
    const auto takes = renderer.getChildFile("Takes");
    const auto inside = makeTake(takes.getChildFile("abc"), true);
    const auto withoutResult = makeTake(takes.getChildFile("def"), false);
    const auto outside = makeTake(sandbox::freshFolder("recovery-outside"), true);
    // By its path the link lies inside Takes, but it leads to a complete take elsewhere, so
    // comparing path texts alone would wrongly accept it.
    const auto link = takes.getChildFile("link");
    ASSERT_TRUE(outside.createSymbolicLink(link, true));
    // "Takes-old" begins with the same letters as "Takes"; a plain prefix comparison would let
    // this complete take through.
    const auto lookalike = makeTake(renderer.getChildFile("Takes-old").getChildFile("x"), true);
    const auto pending = renderer.getChildFile("pending-cloud-take.txt");

    struct Case
    {
        juce::String pendingText;
        juce::File expected;
    };
    // Space and line ends around the path are ignored. The "/../../" case climbs from Takes out of
    // the renderer folder, and "Takes/abc" is refused for being relative although that take is
    // complete.
    for (const auto& c : { Case { inside.getFullPathName(), inside.getChildFile("request.json") },
                           Case { "  " + inside.getFullPathName() + "\n", inside.getChildFile("request.json") },
                           Case { withoutResult.getFullPathName(), {} },
                           Case { outside.getFullPathName(), {} },
                           Case { link.getFullPathName(), {} },
                           Case { lookalike.getFullPathName(), {} },
                           Case { takes.getFullPathName() + "/../../recovery-outside", {} },
                           Case { "Takes/abc", {} },
                           Case { "", {} } })
    {
        ASSERT_TRUE(pending.replaceWithText(c.pendingText));
        EXPECT_EQ(generationrecovery::requestToRecover({}, renderer, {}), c.expected) << c.pendingText;
    }

    // The engine's own request comes first; a loaded take is the last resort, result or not.
    ASSERT_TRUE(pending.replaceWithText(inside.getFullPathName()));
    // The pending file names a recoverable take at this point, yet the request passed first wins,
    // even from outside the Takes folder.
    EXPECT_EQ(generationrecovery::requestToRecover(outside.getChildFile("request.json"), renderer, {}),
              outside.getChildFile("request.json"));
    ASSERT_TRUE(pending.deleteFile());
    // The take has no result.json and its mix.wav is never written, so neither has to exist for
    // this answer.
    EXPECT_EQ(generationrecovery::requestToRecover(withoutResult.getChildFile("request.json"), renderer,
                                                   withoutResult.getChildFile("mix.wav")),
              withoutResult.getChildFile("request.json"));
    EXPECT_EQ(generationrecovery::requestToRecover({}, renderer, {}), juce::File());
}

TEST(GenerationControls, whatARunningJobAnExportOrARecordingHoldsBack)
{
    using generationcontrols::Activity;
    using generationcontrols::Rule;
    using generationcontrols::isEnabled;
    // By position the flags are a running job, a loaded take, an export and a recording, so
    // editingTake is a job running on a loaded take.
    const Activity idle;
    const Activity generating { true, false, false, false };
    const Activity editingTake { true, true, false, false };
    const Activity exporting { false, false, true, false };
    const Activity recording { false, false, false, true };
    const Activity takeLoaded { false, true, false, false };

    for (const auto rule : { Rule::play, Rule::idle, Rule::idleNotExporting, Rule::idleWithoutTake, Rule::idleNotRecording })
    {
        EXPECT_TRUE(isEnabled(rule, idle));
        // The play rule is left out of this check, since its answer during a job depends on
        // whether a take is loaded; the two lines after the loop cover it.
        EXPECT_FALSE(isEnabled(rule, generating) && rule != Rule::play);
    }
    EXPECT_FALSE(isEnabled(Rule::play, generating)) << "nothing to play while the first take renders";
    EXPECT_TRUE(isEnabled(Rule::play, editingTake)) << "a loaded take plays on while it is edited";
    // Export and recording are told apart: each blocks only the rule that names it and leaves the
    // other enabled.
    EXPECT_FALSE(isEnabled(Rule::idleNotExporting, exporting));
    EXPECT_TRUE(isEnabled(Rule::idleNotRecording, exporting));
    EXPECT_FALSE(isEnabled(Rule::idleNotRecording, recording));
    EXPECT_TRUE(isEnabled(Rule::idleNotExporting, recording));
    EXPECT_FALSE(isEnabled(Rule::idleWithoutTake, takeLoaded));
    EXPECT_TRUE(isEnabled(Rule::idle, takeLoaded));
}
