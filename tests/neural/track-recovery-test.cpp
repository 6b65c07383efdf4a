#include "cloud-fixtures.h"

using namespace cloudfixtures;

namespace
{
// The status a cloud recovery ends on when it gets past the service check but loads nothing. The
// more specific reason is reported earlier in the same run, so tests look for that one in the
// status history.
const juce::String kIncomplete = cloudjobs::kRecoveryIncomplete;

/** A saved cloud take of the job on that service, with or without its mix. */
juce::File savedCloudTake(CloudEngine& run, const juce::String& url, bool withMix, const juce::String& jobId = kJobId)
{
    const auto take = run.newTake();
    // success follows withMix, so a take without its mix is also recorded as unfinished, and
    // recovery has to correct both the file and the record.
    EXPECT_TRUE(takefiles::writeObject(take.getChildFile("result.json"),
                                       object({ { "cloud_job", jobId }, { "cloud_url", url }, { "requested_bpm", 120 },
                                                { "success", withMix } })));
    if (withMix)
    {
        // The bytes have to be real audio: a saved mix that does not decode is downloaded again,
        // which would upset the tests that expect no mix request.
        const auto bytes = wavBytes();
        EXPECT_TRUE(take.getChildFile("AI Beat.wav").replaceWithData(bytes.data(), bytes.size()));
    }
    return take;
}
/** The usual job on a loopback service that the configuration names. */
struct ConfiguredService
{
    ConfiguredService() { serveWholeJob(server); }
    // The server is declared before the variable because the variable's initialiser asks it for
    // its address. Members are destroyed in reverse, so the variable goes while the server still
    // exists.
    loopback::HttpServer server;
    ScopedVariable configured { "VELTOR_GENERATION_URL", server.baseUrl() };
};
} // namespace

TEST(TrackRecovery, aTakeWithItsMixFetchesOnlyTheTracks)
{
    ConfiguredService service;
    auto& server = service.server;
    CloudEngine run("recover-stems");
    const auto take = savedCloudTake(run, server.baseUrl(), true);
    run.recover(take);

    // The take already has a readable mix and a finished job, so neither a mix download nor a new
    // generation may be requested; only the tracks are missing.
    EXPECT_TRUE(server.requestsTo("/mix.wav").empty());
    EXPECT_TRUE(server.requestsTo("/v1/generate").empty());
    EXPECT_EQ(server.requestsTo("/files/beat.mid").size(), 1u);
    EXPECT_TRUE(takefiles::resultSucceeded(takefiles::readObject(take.getChildFile("transcription.json"))));
    const auto loads = run.loadsSeen();
    // Stops the test here on a wrong count, since loads[0] below would otherwise read past the
    // end.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].hasTranscription);
    EXPECT_FALSE(loads[0].secondPass); // another take than the loaded one
    EXPECT_TRUE(run.engine.getAuthHeader().isEmpty());

    // Recovering the take that is now loaded is its second pass.
    run.recover(take);
    // loadsSeen keeps the earlier load, so the second recovery is entry 1 of two.
    ASSERT_EQ(run.loadsSeen().size(), 2u);
    EXPECT_TRUE(run.loadsSeen()[1].secondPass);
}

TEST(TrackRecovery, aTakeWithoutItsMixFetchesItFirst)
{
    ConfiguredService service;
    auto& server = service.server;
    CloudEngine run("recover-mix");
    const auto take = savedCloudTake(run, server.baseUrl(), false);
    run.recover(take);
    EXPECT_EQ(server.requestsTo("/mix.wav").size(), 1u);
    EXPECT_TRUE(take.getChildFile("AI Beat.wav").existsAsFile());
    // The record was written with success false; recovery must set it to true once the mix is in
    // place.
    EXPECT_TRUE((bool) takefiles::readObject(take.getChildFile("result.json"))["success"]);
    EXPECT_EQ(run.loadsSeen().size(), 1u);
}

TEST(TrackRecovery, anotherServiceIsRefusedWithoutAnyRequest)
{
    // A bare server instead of ConfiguredService, which would make the configured address match
    // the take's.
    loopback::HttpServer server;
    serveWholeJob(server);
    CloudEngine run("recover-other-service");
    // The sandbox's configured service is a closed loopback port, not this server.
    const auto take = savedCloudTake(run, server.baseUrl(), true);
    run.recover(take);
    EXPECT_EQ(run.engine.getStatus(), "Recovery cloud service does not match this app configuration.");
    // The addresses are compared before anything is sent, so a take that names another service
    // gets no request and no sign-in from this app.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(run.loadsSeen().empty());
}

TEST(TrackRecovery, signedOutOrABadRecordAsksForTheOriginalSignIn)
{
    ConfiguredService service;
    auto& server = service.server;
    struct Case
    {
        juce::String bearer;
        juce::String jobId;
    };
    // The first case has a usable job id but no sign-in. The other two are signed in, with an id
    // that holds path separators and an id with a different prefix. All three must end alike,
    // before any request.
    for (const auto& c : { Case { {}, kJobId }, Case { kBearer, "gen_../../x" }, Case { kBearer, "job_1" } })
    {
        CloudEngine run("recover-signed-out");
        const auto take = savedCloudTake(run, server.baseUrl(), true, c.jobId);
        run.recover(take, c.bearer);
        const auto statuses = run.statusesSeen();
        // The next check indexes size() - 2, which would wrap round to a huge index with fewer
        // than two statuses.
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[statuses.size() - 2], cloudjobs::kRecoverySignIn) << c.jobId;
        EXPECT_EQ(statuses.back(), kIncomplete) << c.jobId;
        EXPECT_TRUE(run.loadsSeen().empty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(TrackRecovery, failedDownloadsKeepTheLoadedTake)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    // This later route has to take the place of the poll answer that serveWholeJob set up. The job
    // is ready, but its stems have failed.
    server.route("GET", pollPath(), json(200, object({ { "status", "ready" }, { "stemsStatus", "failed" } })));
    const ScopedVariable service("VELTOR_GENERATION_URL", server.baseUrl());
    CloudEngine run("recover-failed");
    const auto take = savedCloudTake(run, server.baseUrl(), true);
    run.recover(take);
    EXPECT_TRUE(run.saw("Tracks are unavailable; the original mix is retained."));
    EXPECT_EQ(run.engine.getStatus(), kIncomplete);
    EXPECT_TRUE(run.loadsSeen().empty());
}

TEST(TrackRecovery, aLocalTakeNeedsTheTranscriptionRuntime)
{
    CloudEngine run("recover-local");
    const auto take = run.newTake();
    // With neither cloud_job nor cloud_url in the record, the take counts as local and no service
    // is involved.
    ASSERT_TRUE(takefiles::writeObject(take.getChildFile("result.json"), object({ { "success", true } })));
    run.recover(take);
    // No runtime.json was put into the renderer folder here, unlike in the next test, so there is
    // nothing to transcribe with.
    EXPECT_EQ(run.engine.getStatus(), "Track recovery requires the local transcription runtime for this saved beat.");
    EXPECT_TRUE(run.loadsSeen().empty());
}

TEST(TrackRecovery, aLocalTakeIsTranscribedAgainAndLoaded)
{
    struct Case
    {
        const char* behaviour;
        const char* status; // nullptr: the take loads
    };
    for (const auto& c : { Case { "ok", nullptr },
                           Case { "fail", "Recovery failed. Original beat retained; use RECOVER to retry." },
                           Case { "signal", "Recovery failed. Original beat retained; use RECOVER to retry." } })
    {
        // Set anew for each case and before the engine exists, so the script started by this
        // recovery sees the behaviour of its own case.
        const ScopedVariable mode("STAND_IN_TRANSCRIBE", c.behaviour);
        CloudEngine run(juce::String("recover-local-") + c.behaviour);
        const auto standIns = juce::File(VELTOR_NEURAL_STAND_INS);
        for (const char* script : { "transcribe.py", "stand_in_common.py" })
            ASSERT_TRUE(standIns.getChildFile(script).copyFileTo(run.renderer.getChildFile(script)));
        // Names the interpreter that runs the copied script, so the case that loads needs a Python
        // at this path.
        ASSERT_TRUE(takefiles::writeObject(run.renderer.getChildFile("runtime.json"),
                                           object({ { "transcription_python", "/usr/bin/python3" } })));
        const auto take = run.newTake();
        ASSERT_TRUE(takefiles::writeObject(take.getChildFile("result.json"), object({ { "success", true } })));
        run.recover(take);
        // A null status marks the case that must load. The two failing cases share one message and
        // must leave the loaded take alone.
        if (c.status == nullptr)
        {
            ASSERT_EQ(run.loadsSeen().size(), 1u);
            EXPECT_TRUE(run.loadsSeen()[0].hasTranscription);
        }
        else
        {
            EXPECT_EQ(run.engine.getStatus(), c.status);
            EXPECT_TRUE(run.loadsSeen().empty());
        }
    }
}

TEST(TrackRecovery, aTranscriptionThatIsNotASuccessKeepsTheLoadedTake)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    // The download itself succeeds; only the content is wrong. This separates a parsing failure
    // from the failed download tested above.
    server.route("GET", "/files/beat.mid", loopback::ok("not midi"));
    const ScopedVariable service("VELTOR_GENERATION_URL", server.baseUrl());
    CloudEngine run("recover-unreadable-midi");
    const auto take = savedCloudTake(run, server.baseUrl(), true);
    run.recover(take);
    EXPECT_TRUE(run.saw("MIDI could not be read. Use RECOVER to retry."));
    EXPECT_EQ(run.engine.getStatus(), kIncomplete);
    EXPECT_TRUE(run.loadsSeen().empty());
}

TEST(TrackRecovery, aConfiguredAddressWithATrailingSlashStillMatchesTheRecordedOne)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    // The take records the address without the slash, so a plain text comparison would refuse it
    // as another service.
    const ScopedVariable configured("VELTOR_GENERATION_URL", server.baseUrl() + "/");
    CloudEngine run("recover-slash");
    run.recover(savedCloudTake(run, server.baseUrl(), true));
    EXPECT_EQ(run.loadsSeen().size(), 1u);
}

TEST(TrackRecovery, aSavedMixThatIsNotAudioIsFetchedAgain)
{
    ConfiguredService service;
    auto& server = service.server;
    CloudEngine run("recover-undecodable-mix");
    const auto take = savedCloudTake(run, server.baseUrl(), true);
    // Overwrites the valid mix while result.json still says success, so the content of the file
    // must decide, not the record.
    ASSERT_TRUE(take.getChildFile("AI Beat.wav").replaceWithText("<html>busy</html>\n"));
    run.recover(take);

    EXPECT_EQ(server.requestsTo("/mix.wav").size(), 1u);
    // The size of the served audio shows that the page text was replaced and not kept or appended
    // to.
    EXPECT_EQ(take.getChildFile("AI Beat.wav").getSize(), (juce::int64) wavBytes().size());
    EXPECT_TRUE(takefiles::resultSucceeded(takefiles::readObject(take.getChildFile("transcription.json"))));
    EXPECT_EQ(run.loadsSeen().size(), 1u);
}
