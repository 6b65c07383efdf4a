/*
 * Runs cloud generation from the posted request to the loaded take against scripted local
 * services. Each test routes the replies, starts a job through CloudEngine, waits for the engine's
 * thread to end and then compares three things: the status line, the files in the take folder and
 * the requests the server received. The cases follow a job's stages in turn: acceptance, polling,
 * the mix download, the track downloads, and a stop or silence in between. A route set after
 * serveWholeJob replaces the one it set for that path, so a test scripts just the step it is
 * about. One test reads the service address from the environment without a job.
 */
#include "cloud-fixtures.h"

#include "neural/generation-endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace cloudfixtures;

namespace
{
// Expected after three failed polls in a row, or after a 401 or 403 that brings no words of its
// own.
const juce::String kInterrupted = "Connection interrupted. Use RECOVER for this same beat.";
} // namespace

// The loader runs twice: first with the mix alone, so that it can be played early, then with the
// transcription once the tracks are on disk.
TEST(CloudGeneration, aWholeJobLoadsTheMixThenTheTracks)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    CloudEngine run("cloud-whole");
    const auto take = run.generate(server.baseUrl());

    const auto loads = run.loadsSeen();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_FALSE(loads[0].secondPass);
    EXPECT_FALSE(loads[0].hasTranscription);
    EXPECT_TRUE(loads[1].secondPass);
    EXPECT_TRUE(loads[1].hasTranscription);
    EXPECT_TRUE(run.saw("Audio ready - press Play | Preparing editable tracks..."));
    EXPECT_EQ(run.engine.getStatus(), "Take loaded");
    // The token does not stay in the engine after the job has ended.
    EXPECT_TRUE(run.engine.getAuthHeader().isEmpty());

    const auto posted = server.requestsTo("/v1/generate");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(posted[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(posted[0].header("User-Agent").empty());
    EXPECT_EQ(juce::JSON::parse(juce::String(posted[0].body))["family"].toString(), "trap");

    const auto result = takefiles::readObject(take.getChildFile("result.json"));
    // The order is checked as well as the names, because a JUCE object keeps its properties in the
    // order they were first set.
    const juce::StringArray expectedKeys { "cloud_job", "cloud_url", "requested_bpm", "requested_key", "success",
                                           "path", "client_playable_seconds" };
    const auto& properties = result.getDynamicObject()->getProperties();
    ASSERT_EQ(properties.size(), expectedKeys.size());
    for (int i = 0; i < expectedKeys.size(); ++i)
        EXPECT_EQ(properties.getName(i).toString(), expectedKeys[i]);
    EXPECT_EQ(result["cloud_job"].toString(), kJobId);
    EXPECT_EQ(result["cloud_url"].toString(), juce::String(server.baseUrl()));
    // The default request has no "bpm", so 120 is recorded; a missing key stays void instead of
    // getting a default.
    EXPECT_EQ((int) result["requested_bpm"], 120);
    EXPECT_TRUE(result["requested_key"].isVoid());
    EXPECT_TRUE((bool) result["success"]);
    EXPECT_EQ(result["path"].toString(), take.getChildFile("AI Beat.wav").getFullPathName());

    // The mix from the job list is not fetched twice, and nothing is left half-written.
    EXPECT_TRUE(server.requestsTo("/files/never.wav").empty());
    juce::Array<juce::File> partials;
    take.findChildFiles(partials, juce::File::findFiles, true, "*.partial");
    EXPECT_TRUE(partials.isEmpty());

    const auto transcription = takefiles::readObject(take.getChildFile("transcription.json"));
    const auto tracks = take.getChildFile("cloud-tracks");
    EXPECT_EQ(transcription["source"].toString(), take.getChildFile("AI Beat.wav").getFullPathName());
    EXPECT_EQ(transcription["mp3"].toString(), tracks.getChildFile("beat.mp3").getFullPathName());
    const auto& stems = transcription["stems"];
    EXPECT_EQ(stems["drums"].toString(), tracks.getChildFile("drums.WAV").getFullPathName());
    EXPECT_EQ(stems["bass"].toString(), tracks.getChildFile("bass.wav").getFullPathName());
    // The service lists no kick, snare or hats, so these files are made on this side. Their 5000
    // frames match the drums stem and not the 2000 of the mix or bass, and 24 bits instead of the
    // served 16 show that they were written anew.
    for (const char* component : { "kick", "snare", "hats" })
    {
        const auto file = tracks.getChildFile(juce::String(component) + " (approximate).wav");
        EXPECT_EQ(stems[component].toString(), file.getFullPathName());
        juce::WavAudioFormat wav;
        // The reader takes over the released stream; the true argument deletes it even if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr) << component;
        EXPECT_EQ(reader->numChannels, 2u);
        EXPECT_EQ(reader->bitsPerSample, 24u);
        EXPECT_EQ(reader->lengthInSamples, 5000);
    }
}

TEST(CloudGeneration, aBadJobIdIsRefusedAndNothingIsRecorded)
{
    loopback::HttpServer server;
    // Four characters of prefix and 96 letters give an id of 100 characters, which must be refused
    // as too long.
    const juce::String hundred = "gen_" + juce::String::repeatedString("a", 96);
    // In turn: nothing after the prefix, too long, a dot in the id, a body that is not JSON, and a
    // number in place of a string.
    for (const auto& reply : { json(202, object({ { "id", "gen_" } })), json(202, object({ { "id", hundred } })),
                               json(202, object({ { "id", "gen_a.b" } })), rawJson(202, "not json"),
                               json(202, object({ { "id", 12345 } })) })
    {
        server.route("POST", "/v1/generate", reply);
        CloudEngine run("cloud-bad-id");
        const auto take = run.generate(server.baseUrl());
        // The service answered 202 and may be running the job, so the status warns against
        // generating again.
        EXPECT_EQ(run.engine.getStatus(), "Invalid cloud job response. Do not generate again until the job is checked.")
            << reply.body;
        EXPECT_FALSE(take.getChildFile("result.json").exists()) << reply.body;
    }
    EXPECT_EQ(server.requestsTo("/v1/generate").size(), 5u);
    // The total equals the five posts, so no refused id was ever put into a poll request.
    EXPECT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(hundred.length(), 100);
}

// A refusal with an "error" text shows that text. A 200 is no acceptance even with a valid id, and
// having no words of its own it gets the built-in warning.
TEST(CloudGeneration, aJobThatIsNotAcceptedShowsTheServicesWordsOrOurs)
{
    loopback::HttpServer server;
    struct Case
    {
        loopback::Reply reply;
        const char* status;
    };
    for (const auto& c : { Case { json(402, object({ { "error", "Out of credits." } })), "Out of credits." },
                           Case { json(200, object({ { "id", kJobId } })),
                                  "Generation could not be confirmed. Check your account before retrying." } })
    {
        server.route("POST", "/v1/generate", c.reply);
        CloudEngine run("cloud-refused");
        const auto take = run.generate(server.baseUrl());
        EXPECT_EQ(run.engine.getStatus(), c.status);
        EXPECT_FALSE(take.getChildFile("result.json").exists());
    }
}

TEST(CloudGeneration, aServiceErrorOfMillionsOfCharactersReachesTheStatusLineAsOneShortLine)
{
    loopback::HttpServer server;
    // About 1.9 million characters stay below the 2 MiB body that the polling test uses as
    // oversized, so the text is parsed and the shortening is what gets tested. The line breaks
    // must not reach the status.
    const auto huge = "Out of credits: " + juce::String::repeatedString("x", 1900000) + "\n"
                      + juce::String::repeatedString("detail\n", 1000);
    server.route("POST", "/v1/generate", json(402, object({ { "error", huge } })));
    CloudEngine run("cloud-huge-error");
    run.generate(server.baseUrl());
    const auto status = run.engine.getStatus();
    EXPECT_TRUE(status.startsWith("Out of credits: xxx")) << status.substring(0, 40);
    EXPECT_LE(status.length(), 400);
    EXPECT_FALSE(status.containsAnyOf("\r\n"));
}

// Three failures in a row end the wait, while a good poll after two still brings the mix: 500,
// 500, ready takes three polls. A 401 or 403 ends it on the first poll, since it is a refusal and
// not a passing fault.
TEST(CloudGeneration, pollsSurviveTwoFailuresButNotThreeNorAnyRefusal)
{
    // An empty file list keeps the tracks out of this test, which judges success by the mix file
    // alone.
    const auto ready = json(200, readyJob({}));
    const auto failed = rawJson(500, "{}");
    // The closing brace is missing, so a reply with status 200 still counts as a failed poll.
    const auto unparsable = rawJson(200, "{\"status\": \"ready\"");
    // Valid JSON, but just over 2 MiB and without a status; it counts towards the three failures
    // like the other bad replies.
    const auto oversize = rawJson(200, "{\"pad\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}");
    struct Case
    {
        std::vector<loopback::Reply> polls;
        bool mixArrives;
        // Compared just in the cases without a mix, where the number of polls shows when the
        // client gave up.
        size_t pollsMade;
    };
    for (const auto& c : { Case { { failed, failed, ready }, true, 3 }, Case { { failed, failed, failed }, false, 3 },
                           Case { { unparsable, oversize, unparsable }, false, 3 },
                           Case { { oversize, failed, ready }, true, 3 },
                           Case { { rawJson(401, "{}") }, false, 1 }, Case { { rawJson(403, "{}") }, false, 1 } })
    {
        loopback::HttpServer server;
        serveWholeJob(server);
        // The replies are handed out in list order, one for each poll.
        server.route("GET", pollPath(), c.polls);
        CloudEngine run("cloud-polls");
        const auto take = run.generate(server.baseUrl());
        const auto polls = server.requestsTo(pollPath()).size();
        EXPECT_EQ(take.getChildFile("AI Beat.wav").existsAsFile(), c.mixArrives) << polls;
        if (! c.mixArrives)
        {
            EXPECT_EQ(polls, c.pollsMade);
            EXPECT_EQ(run.engine.getStatus(), kInterrupted);
            EXPECT_FALSE((bool) takefiles::readObject(take.getChildFile("result.json"))["success"]);
        }
    }
}

// Words from the service win over the built-in text: a 401 with an "error" shows it in place of
// the interrupted message, and a failed job without one shows "Generation failed." One poll is
// enough to end the wait in each case.
TEST(CloudGeneration, theServicesOwnWordsEndTheWait)
{
    struct Case
    {
        loopback::Reply poll;
        const char* status;
    };
    for (const auto& c : { Case { json(401, object({ { "error", "Session expired." } })), "Session expired." },
                           Case { json(200, object({ { "status", "failed" } })), "Generation failed." },
                           Case { json(200, object({ { "status", "failed" }, { "error", "GPU fell over." } })),
                                  "GPU fell over." } })
    {
        loopback::HttpServer server;
        serveWholeJob(server);
        server.route("GET", pollPath(), c.poll);
        CloudEngine run("cloud-words");
        run.generate(server.baseUrl());
        EXPECT_EQ(run.engine.getStatus(), c.status);
        EXPECT_EQ(server.requestsTo(pollPath()).size(), 1u);
    }
}

// Follows six polls. A job's "message" replaces the built-in wording when there is one. The fourth
// poll brings the mix without its stems, so the wait goes on with the audio playable, and the
// sixth brings the tracks.
TEST(CloudGeneration, progressLinesSayWhereTheJobIs)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    // This list has neither a drums stem nor an MP3, and the take must load all the same.
    const auto ready = json(200, readyJob({ fileItem("beat.mid", "/files/beat.mid"), fileItem("bass.wav", "/files/bass.wav") }));
    server.route("GET", pollPath(),
                 { json(200, object({ { "status", "queued" } })),
                   json(200, object({ { "status", "running" }, { "message", "Rendering drums" } })),
                   json(200, object({ { "status", "running" } })),
                   json(200, object({ { "status", "ready" }, { "audioUrl", "/mix.wav" } })),
                   json(200, object({ { "status", "ready" }, { "stemsStatus", "separating" } })), ready });
    CloudEngine run("cloud-progress");
    run.generate(server.baseUrl());
    EXPECT_TRUE(run.saw("Queued on AWS | Elapsed 0.0 min"));
    EXPECT_TRUE(run.saw("Rendering drums | Elapsed 0.0 min"));
    EXPECT_TRUE(run.saw("Generating on AWS | Elapsed 0.0 min"));
    // The dash is given as UTF-8 bytes, and a JUCE string made from a plain char pointer expects
    // ASCII, hence the explicit pointer type.
    EXPECT_TRUE(run.saw(juce::CharPointer_UTF8("Audio ready \xe2\x80\x94 press Play | Generating on AWS | Elapsed 0.0 min")));
    EXPECT_EQ(run.engine.getStatus(), "Take loaded");
}

// A stems status of "absent" ends the wait, unlike "separating". The loader has run once for the
// mix and is not called again.
TEST(CloudGeneration, stemsThatNeverComeLeaveTheMixPlayingAndPointAtRecover)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    server.route("GET", pollPath(),
                 { json(200, object({ { "status", "ready" }, { "audioUrl", "/mix.wav" } })),
                   json(200, object({ { "status", "ready" }, { "stemsStatus", "absent" } })) });
    CloudEngine run("cloud-no-stems");
    const auto take = run.generate(server.baseUrl());
    EXPECT_EQ(run.loadsSeen().size(), 1u);
    EXPECT_EQ(run.engine.getStatus(), "Tracks are unavailable; the original mix is retained. | Use RECOVER for this beat.");
    EXPECT_TRUE(take.getChildFile("AI Beat.wav").existsAsFile());
}

// Both ways of giving up must end alike: the same status, and a result.json that keeps the job id
// without success, which is what recovery needs.
TEST(CloudGeneration, aStopOrTheLongestWaitKeepsTheJobForRecovery)
{
    for (const bool stop : { true, false })
    {
        loopback::HttpServer server;
        serveWholeJob(server);
        server.route("GET", pollPath(), json(200, object({ { "status", "running" } })));
        auto limits = quickLimits();
        limits.pollIntervalMs = 50;
        // With a longest wait of zero the job runs out of time without any help from the test,
        // after its id has been recorded.
        if (! stop)
            limits.longestWaitMs = 0.0;
        CloudEngine run("cloud-retained", limits);
        const auto take = run.newTake();
        // Started by hand because generate() would block until the end and leave no moment to
        // cancel.
        ASSERT_TRUE(run.engine.startFreshGeneration(take.getChildFile("request.json"), {}, server.baseUrl(), kBearer));
        if (stop)
        {
            // The post and two polls make three requests, so the job is accepted and waiting when
            // the cancel comes.
            ASSERT_TRUE(server.waitForRequests(3, std::chrono::seconds(30)));
            run.engine.cancel();
        }
        ASSERT_TRUE(run.waitForEnd());
        EXPECT_EQ(run.engine.getStatus(), "Cloud job retained. Use RECOVER to resume.") << stop;
        const auto result = takefiles::readObject(take.getChildFile("result.json"));
        EXPECT_EQ(result["cloud_job"].toString(), kJobId);
        EXPECT_FALSE((bool) result["success"]);
    }
}

TEST(CloudGeneration, theRequestedTempoStaysInTheTakeRange)
{
    loopback::HttpServer server;
    server.route("POST", "/v1/generate", json(202, object({ { "id", kJobId } })));
    // A refused first poll ends each run early; the tempo has been recorded by then.
    server.route("GET", pollPath(), rawJson(401, "{}"));
    struct Case
    {
        juce::var bpm;
        int recorded;
    };
    // The range is 40 to 240, so 300 becomes 240 and 12 becomes 40. A fraction is cut off and not
    // rounded, 93.7 to 93, and text that is no number gives 120.
    for (const auto& c : { Case { 300, 240 }, Case { 12, 40 }, Case { 93.7, 93 }, Case { "fast", 120 } })
    {
        CloudEngine run("cloud-tempo");
        const auto take = run.newTake(object({ { "family", "trap" }, { "bpm", c.bpm }, { "key", "A minor" } }));
        ASSERT_TRUE(run.engine.startFreshGeneration(take.getChildFile("request.json"), {}, server.baseUrl(), kBearer));
        ASSERT_TRUE(run.waitForEnd());
        const auto result = takefiles::readObject(take.getChildFile("result.json"));
        EXPECT_EQ((int) result["requested_bpm"], c.recorded) << c.bpm.toString();
        EXPECT_EQ(result["requested_key"].toString(), "A minor");
    }
}

TEST(CloudGeneration, aGenerationServiceApartFromTheAccountServiceGetsTheJobAndTheToken)
{
    // The generation service the user configured runs on this machine; the account service is
    // another host. Plain http is fine for loopback.
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", "https://api.example.com");
    loopback::HttpServer server;
    serveWholeJob(server);
    CloudEngine run("cloud-apart");
    const auto take = run.generate(server.baseUrl());
    EXPECT_EQ(run.engine.getStatus(), "Take loaded");
    const auto posted = server.requestsTo("/v1/generate");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].header("Authorization"), "Bearer secret-token");
    EXPECT_TRUE(take.getChildFile("result.json").existsAsFile());
}

TEST(CloudGeneration, withoutSignInOrHttpsNothingIsSent)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    // In turn: no token, plain http to another host, an upper-case scheme, a query in the address,
    // and a user name in it. Each must be turned down before a connection is made.
    for (const auto& [url, bearer] : { std::pair<juce::String, juce::String> { server.baseUrl(), {} },
                                       { "http://example.com", kBearer },
                                       { "HTTPS://example.com", kBearer },
                                       { server.baseUrl() + "/?x=1", kBearer },
                                       { "https://user@example.com", kBearer } })
    {
        CloudEngine run("cloud-no-sign-in");
        run.generate(url, bearer);
        EXPECT_EQ(run.engine.getStatus(), cloudjobs::kSignInToGenerate) << url;
    }
    // The first and fourth addresses lead to this server, so the count proves silence for those;
    // for the others the status is the evidence.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A set generation URL wins even over the local renderer, and is stripped of outer spaces and
// trailing slashes. With it empty, the local setting "1" gives an empty endpoint, while "yes" does
// not count as set and the account service's address is used, also without its slash.
TEST(GenerationEndpoint, theEnvironmentChoosesTheService)
{
    {
        const ScopedVariable url("VELTOR_GENERATION_URL", " https://gen.example.com// ");
        const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
        EXPECT_EQ(generationendpoint::readGenerationEndpoint(), "https://gen.example.com");
    }
    // Stays empty to the end of the test, while the variables in the inner blocks are restored at
    // each closing brace.
    const ScopedVariable url("VELTOR_GENERATION_URL", "");
    {
        const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
        EXPECT_EQ(generationendpoint::readGenerationEndpoint(), "");
    }
    const ScopedVariable local("VELTOR_LOCAL_RENDERER", "yes");
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", "https://api.example.com/");
    EXPECT_EQ(generationendpoint::readGenerationEndpoint(), "https://api.example.com");
}

TEST(CloudGeneration, aJobThatCannotBeRecordedGoesNoFurther)
{
    loopback::HttpServer server;
    serveWholeJob(server);
    CloudEngine run("cloud-unrecorded");
    const auto take = run.newTake();
    // A folder in the place of result.json makes saving the file fail.
    ASSERT_TRUE(take.getChildFile("result.json").createDirectory());
    ASSERT_TRUE(run.engine.startFreshGeneration(take.getChildFile("request.json"), {}, server.baseUrl(), kBearer));
    ASSERT_TRUE(run.waitForEnd());
    // The job exists at the service although it could not be saved here, so the status line
    // carries its id.
    EXPECT_EQ(run.engine.getStatus(), juce::String("Could not save cloud job identity: ") + kJobId);
    EXPECT_TRUE(server.requestsTo(pollPath()).empty());
}

// A page served with a success status must not pass for audio. A bad mix stops everything before
// the first load; a bad track leaves the mix loaded and marked as a success, with no transcription
// and no file for that track.
TEST(CloudGeneration, aMixOrTrackThatIsNotAudioIsNoSuccess)
{
    const std::string page = "<html>busy</html>\n";
    struct Case
    {
        const char* path; // the download that brings a web page instead of audio
        const char* status;
        // Loader calls expected. Above zero also means that the mix was kept and success recorded.
        size_t loads;
    };
    for (const auto& c : { Case { "/mix.wav", CloudJobClient::kMixNotAudio, 0 },
                           Case { "/files/bass.wav", "A cloud track is not audio; use RECOVER to retry. | Use RECOVER for this beat.", 1 } })
    {
        loopback::HttpServer server;
        serveWholeJob(server);
        server.route("GET", c.path, loopback::ok(page));
        // The path becomes part of a folder name, so its slashes turn into dashes and each case
        // gets a folder of its own.
        CloudEngine run(juce::String("cloud-not-audio") + juce::String(c.path).replaceCharacter('/', '-'));
        const auto take = run.generate(server.baseUrl());

        EXPECT_EQ(run.engine.getStatus(), c.status) << c.path;
        EXPECT_EQ(run.loadsSeen().size(), c.loads) << c.path;
        EXPECT_FALSE(take.getChildFile("transcription.json").exists()) << c.path;
        const auto result = takefiles::readObject(take.getChildFile("result.json"));
        EXPECT_EQ((bool) result["success"], c.loads > 0) << c.path;
        EXPECT_EQ(take.getChildFile("AI Beat.wav").existsAsFile(), c.loads > 0) << c.path;
        EXPECT_FALSE(take.getChildFile("cloud-tracks").getChildFile("bass.wav").exists()) << c.path;
    }
}

namespace
{
/** A port on 127.0.0.1 whose connections the system accepts and nobody ever answers. */
struct SilentServer
{
    SilentServer()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(socket, 8), 0);
        EXPECT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket); }

    /** True once a client waits in the queue. */
    bool hasCaller() const
    {
        // A listening socket becomes readable when a connection is pending. The zero timeout makes
        // this a check without waiting.
        pollfd waiting { socket, POLLIN, 0 };
        return ::poll(&waiting, 1, 0) == 1;
    }

    int socket = -1;
    int port = 0;
};
} // namespace

TEST(CloudGeneration, aQuitEndsARequestOrDownloadThatTheServiceNeverAnswers)
{
    // First the post itself goes unanswered. Then a working server accepts the job and names a mix
    // address on the silent port, so the download is what hangs.
    for (const bool duringDownload : { false, true })
    {
        SilentServer silent;
        const auto silentUrl = "http://127.0.0.1:" + juce::String(silent.port);
        loopback::HttpServer server;
        server.route("POST", "/v1/generate", json(202, object({ { "id", kJobId } })));
        server.route("GET", pollPath(), json(200, object({ { "status", "ready" }, { "audioUrl", silentUrl + "/mix.wav" } })));
        // The silence, not a time-out, is what the quit meets.
        auto limits = quickLimits();
        // Ten minutes here, and over eleven days for the download, far beyond the minute that
        // waitForEnd allows, so a passing run can only have ended through the cancel.
        limits.requestTimeoutMs = 600000;
        limits.longestDownloadMs = 1.0e9;
        // Held by pointer so that the engine can be destroyed before the take folder is inspected.
        auto run = std::make_unique<CloudEngine>("cloud-quit-silent", limits);
        const auto take = run->newTake();
        ASSERT_TRUE(run->engine.startFreshGeneration(take.getChildFile("request.json"), {},
                                                     duringDownload ? juce::String(server.baseUrl()) : silentUrl, kBearer));
        for (int waited = 0; waited < 60000 && ! silent.hasCaller(); waited += 10)
            juce::Thread::sleep(10);
        // The client has to be connected before the cancel, or the test would stop a job that has
        // not reached the silence yet.
        ASSERT_TRUE(silent.hasCaller()) << duringDownload;

        // A quit stops the job as GENERATE does, then waits for it.
        run->engine.cancel();
        EXPECT_TRUE(run->waitForEnd()) << duringDownload;
        run.reset();
        // An unanswered post gives no job id and so nothing to record, whereas the download case
        // has a job that can be recovered.
        EXPECT_EQ(take.getChildFile("result.json").exists(), duringDownload);
        EXPECT_FALSE(take.getChildFile("AI Beat.wav").exists()) << duringDownload;
        EXPECT_FALSE(take.getChildFile("AI Beat.wav.partial").exists()) << duringDownload;
    }
}
