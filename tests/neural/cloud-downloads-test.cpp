/*
 * Runs the cloud client against a small HTTP server on this machine, and the transcription writer
 * on MIDI files built in memory. The download cases check which addresses are asked, who receives
 * the token, and that a target file changes only after a whole transfer. The job cases go through
 * fetchCloudStems, which polls for the job's file list and then fetches each file under limits on
 * names, number and size. The transcription cases need no server: they turn a MIDI file and a set
 * of stems into tracks and read the result back.
 */
#include "cloud-fixtures.h"

#include "neural/cloud-transcription.h"

using namespace cloudfixtures;

namespace
{
/** A client of the server's service that records its status lines. */
struct Client
{
    // The base URL is given with a slash at its end, which the client has to strip. The status
    // callback captures this, so a Client must stay where it was built and not be copied or moved.
    explicit Client(const loopback::HttpServer& server, CloudClientLimits limits = quickLimits())
        : client(server.baseUrl() + "/", kBearer, [] { return false; },
                 [this](const juce::String& text) { statuses.add(text); }, limits)
    {
        // The stem cases need the id, since their poll route is the one for this job.
        client.setJobId(kJobId);
    }

    // Declared before the client, so the list exists before the client can report to it and is
    // destroyed after it.
    juce::StringArray statuses;
    CloudJobClient client;
};

// A failed write is recorded as a test failure, but the file is still returned, so the test runs
// on.
juce::File writeFile(const juce::File& folder, const juce::String& name, const std::string& bytes)
{
    const auto file = folder.getChildFile(name);
    EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    return file;
}

// Data still in transfer goes to a file ending in .partial; one left behind means a download ended
// without tidying up.
bool hasPartialFile(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFiles, "*.partial") > 0;
}
} // namespace

TEST(CloudDownloads, onlyTheServiceItselfIsSentTheToken)
{
    loopback::HttpServer server;
    server.route("GET", "/x.wav", loopback::ok("audio"));
    Client c(server);
    EXPECT_EQ(c.client.getBaseUrl(), juce::String(server.baseUrl()));
    const auto folder = sandbox::freshFolder("download-token");

    ASSERT_TRUE(c.client.downloadCloudFile("/x.wav", folder.getChildFile("a.wav")));
    // localhost reaches the same server under another host name. The request must succeed but
    // carry no token, because the token belongs to the host written in the base URL, not to the
    // machine that answers.
    const auto otherHost = "http://localhost:" + juce::String(server.port()) + "/x.wav";
    ASSERT_TRUE(c.client.downloadCloudFile(otherHost, folder.getChildFile("b.wav")));

    const auto requests = server.requestsTo("/x.wav");
    // Stops here if a request is missing, since both entries are indexed below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(requests[1].header("Authorization").empty());
    EXPECT_EQ(folder.getChildFile("a.wav").loadFileAsString(), "audio");
    EXPECT_FALSE(hasPartialFile(folder));
}

TEST(CloudDownloads, badAddressesAreRefusedBeforeAnyRequest)
{
    loopback::HttpServer server;
    Client c(server);
    const auto folder = sandbox::freshFolder("download-bad-url");
    const auto port = juce::String(server.port());
    // In turn: no scheme, plain http to a host other than this machine, a user name in the
    // address, a scheme other than http, and an empty address. Plain http as such is no reason to
    // refuse, as the local downloads above show.
    for (const auto& url : { juce::String("//127.0.0.1:" + port + "/x.wav"), juce::String("http://example.com/x.wav"),
                             juce::String("http://me@127.0.0.1:" + port + "/x.wav"),
                             juce::String("ftp://127.0.0.1/x.wav"), juce::String() })
    {
        c.statuses.clear();
        EXPECT_FALSE(c.client.downloadCloudFile(url, folder.getChildFile("x.wav"))) << url;
        EXPECT_EQ(c.statuses, juce::StringArray("Invalid download URL.")) << url;
    }
    // Refusal comes before the connection, so the server saw nothing, and no file, not even a
    // partial one, was created.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST(CloudDownloads, onlyAWholeTransferReplacesTheTarget)
{
    loopback::HttpServer server;
    // Redirects count as failures and aren't followed; the last check of this test confirms that
    // /x.wav was never asked for.
    server.route("GET", "/moved.wav", { 302, { { "Location", "/x.wav" } }, "", true });
    server.route("GET", "/missing.wav", { 404, {}, "gone", true });
    // Announces 100 bytes but sends 9, so the transfer counts as cut off.
    server.route("GET", "/short.wav", { 200, { { "Content-Length", "100" } }, "only part", false });
    // Without a length the end of the connection is the end of the file, so this one is complete.
    server.route("GET", "/open-ended.wav", { 200, {}, "no length", false });
    server.route("GET", "/empty.wav", loopback::ok(""));
    server.route("GET", "/huge.wav", { 200, {}, std::string(2000, 'x'), false });
    server.route("GET", "/declared-huge.wav", { 200, { { "Content-Length", "5000" } }, "x", false });
    auto limits = quickLimits();
    // Two answers break this limit in different ways. /declared-huge.wav announces 5,000 bytes and
    // is refused from its header; /huge.wav gives no length, so its 2,000 bytes are only found too
    // many while reading. The two therefore report different status lines.
    limits.largestDownloadBytes = 1000;
    Client c(server, limits);
    const auto folder = sandbox::freshFolder("download-whole");

    struct Case
    {
        const char* path;
        bool complete;
        const char* status; // nullptr: none
    };
    for (const auto& test : { Case { "/moved.wav", false, "Download interrupted. Use RECOVER." },
                              Case { "/missing.wav", false, "Download interrupted. Use RECOVER." },
                              Case { "/declared-huge.wav", false, "Download interrupted. Use RECOVER." },
                              Case { "/short.wav", false, nullptr }, Case { "/empty.wav", false, nullptr },
                              Case { "/huge.wav", false, "Download stopped: the file is larger than 1000 bytes. Use RECOVER." },
                              Case { "/open-ended.wav", true, nullptr } })
    {
        // Written afresh for each case. After a failure the earlier content must still be there;
        // only the complete transfer replaces it.
        const auto target = writeFile(folder, "target.wav", "earlier");
        c.statuses.clear();
        EXPECT_EQ(c.client.downloadCloudFile(test.path, target), test.complete) << test.path;
        EXPECT_EQ(target.loadFileAsString(), test.complete ? "no length" : "earlier") << test.path;
        // Compares the whole list, so an extra line fails too. A short or empty transfer returns
        // false without reporting anything.
        EXPECT_EQ(c.statuses, test.status == nullptr ? juce::StringArray() : juce::StringArray(test.status))
            << test.path;
        EXPECT_FALSE(hasPartialFile(folder)) << test.path;
    }
    EXPECT_TRUE(server.requestsTo("/x.wav").empty());
}

TEST(CloudDownloads, aDownloadStoppedByItsTimeLimitSaysSo)
{
    loopback::HttpServer server;
    server.route("GET", "/endless.wav", { 200, {}, std::string(4000, 'x'), false });
    auto limits = quickLimits();
    // With a limit of 0 the download is over time as soon as the clock is checked, so the test
    // needs no waiting. The message gives the limit in seconds.
    limits.longestDownloadMs = 0.0;
    Client c(server, limits);
    const auto target = sandbox::freshFolder("download-time").getChildFile("target.wav");
    EXPECT_FALSE(c.client.downloadCloudFile("/endless.wav", target));
    EXPECT_EQ(c.statuses, juce::StringArray("Download stopped: it took longer than 0 seconds. Use RECOVER."));
    // There was no target before, and a stopped download must not create one.
    EXPECT_FALSE(target.exists());
}

TEST(CloudDownloads, fileNamesAreCheckedBeforeAnythingIsStored)
{
    // Path separators of either kind, a colon, a control character and a letter outside ASCII are
    // refused, as are the empty name and the two directory names. The bytes are read as UTF-8 so
    // that the accented letter arrives as one character.
    for (const auto& name : { "", ".", "..", "../up.wav", "a/b.wav", "a\\b.wav", "c:d.wav", "bad\x01.wav", "\xc3\xa9.wav" })
        EXPECT_FALSE(CloudJobClient::isSafeFileName(juce::CharPointer_UTF8(name))) << name;
    // 125 letters and the extension make 129 characters, which is too long.
    EXPECT_FALSE(CloudJobClient::isSafeFileName(juce::String::repeatedString("a", 125) + ".wav"));
    // Two dots are fine inside a name; it is only as the whole name or as a path step that they
    // lead elsewhere.
    for (const auto& name : { "drums.WAV", "Lead (take 2)_v-1.mid", "a..b.wav" })
        EXPECT_TRUE(CloudJobClient::isSafeFileName(name)) << name;

    struct Case
    {
        juce::Array<juce::var> items;
        const char* status;
    };
    // Names are compared without regard to case, since bass.wav and BASS.wav would be one file on
    // many disks. The last row has a good name but brings no MIDI, so it fails later and with
    // another message.
    for (const auto& test : { Case { { fileItem("bass.wav", "/b.wav"), fileItem("bass.wav", "/b.wav") }, "Invalid cloud filename." },
                              Case { { fileItem("bass.wav", "/b.wav"), fileItem("BASS.wav", "/b.wav") }, "Invalid cloud filename." },
                              Case { { fileItem("..", "/b.wav") }, "Invalid cloud filename." },
                              Case { { fileItem("bass.wav", "/b.wav") }, "Stems or MIDI missing. Use RECOVER." } })
    {
        loopback::HttpServer server;
        server.route("GET", pollPath(), json(200, readyJob(test.items)));
        server.route("GET", "/b.wav", loopback::ok(wavBytes()));
        Client c(server);
        const auto take = sandbox::freshFolder("names");
        EXPECT_FALSE(c.client.fetchCloudStems(take));
        // Earlier lines may report progress; only the last one gives the reason for the failure.
        EXPECT_EQ(c.statuses[c.statuses.size() - 1], test.status);
        // In the duplicate rows the first file may already have been fetched when the second is
        // refused, so one request is allowed but not two.
        EXPECT_LE(server.requestsTo("/b.wav").size(), 1u);
        // The transcription file must not exist after a failed fetch, or the folder would look
        // like a finished take.
        EXPECT_FALSE(take.getChildFile("transcription.json").exists());
    }
}

TEST(CloudDownloads, aJobsFilesAreCappedInNumberAndSize)
{
    loopback::HttpServer server;
    // 644 bytes: one fits the job's 1,000, two do not.
    server.route("GET", "/b.wav", loopback::ok(wavBytes(150)));
    auto limits = quickLimits();
    limits.mostJobFiles = 2;
    limits.largestJobBytes = 1000;
    {
        // Three files against a limit of two: the list is refused as a whole, before the first
        // file is fetched.
        server.route("GET", pollPath(), json(200, readyJob({ fileItem("a.wav", "/b.wav"), fileItem("b.wav", "/b.wav"),
                                                              fileItem("c.wav", "/b.wav") })));
        Client c(server, limits);
        EXPECT_FALSE(c.client.fetchCloudStems(sandbox::freshFolder("too-many")));
        EXPECT_TRUE(server.requestsTo("/b.wav").empty());
    }
    {
        // Two files pass the number limit, so the size limit decides. The first brings the job to
        // 644 bytes; the second would make it 1,288, over the 1,000. The file already fetched
        // stays in the folder.
        server.route("GET", pollPath(), json(200, readyJob({ fileItem("a.wav", "/b.wav"), fileItem("b.wav", "/b.wav") })));
        Client c(server, limits);
        const auto take = sandbox::freshFolder("too-large");
        EXPECT_FALSE(c.client.fetchCloudStems(take));
        EXPECT_TRUE(take.getChildFile("cloud-tracks/a.wav").existsAsFile());
        EXPECT_FALSE(take.getChildFile("cloud-tracks/b.wav").exists());
    }
}

TEST(CloudTranscription, midiTracksFindTheirLanesByName)
{
    const auto folder = sandbox::freshFolder("midi-names");
    // Eight tracks go in and seven come out: the last has no notes and is dropped.
    const auto midi = writeFile(folder, "beat.mid",
                                midiBytes({ { "Kick", { 36 } }, { "Clap 2", { 39 } }, { "HiHat", { 42 } }, { "808", { 30 } },
                                            { "Keys", { 60 } }, { "Grand Piano", { 64 } }, { "", { 67 } },
                                            { "Empty Vocal", {} } }));
    // The 808 track already has bass as its source, so this stem adds no track of its own.
    const auto transcription = writeTranscriptionJson(midi, object({ { "bass", "/stems/bass.wav" } }));
    ASSERT_TRUE(transcription.isObject());
    const auto* tracks = transcription["tracks"].getArray();
    ASSERT_NE(tracks, nullptr);
    struct Expected
    {
        int track;
        const char* name;
        const char* source;
        const char* role;
    };
    // Names are matched by the words in them, so "Clap 2" lands on the snare lane and "808" on the
    // bass. A name that says nothing, even an empty one, goes to lane 6 as other and lead. "Grand
    // Piano" shares that lane but keeps its own source and role.
    const Expected expected[] = { { 0, "Kick", "kick", "drums" }, { 1, "Clap 2", "snare", "drums" },
                                  { 2, "HiHat", "hats", "drums" }, { 5, "808", "bass", "bass" },
                                  { 6, "Keys", "other", "lead" }, { 6, "Grand Piano", "piano", "keys" },
                                  { 6, "", "other", "lead" } };
    ASSERT_EQ(tracks->size(), (int) std::size(expected));
    for (int i = 0; i < tracks->size(); ++i)
    {
        const auto& track = tracks->getReference(i);
        EXPECT_EQ((int) track["track"], expected[i].track) << i;
        EXPECT_EQ(track["name"].toString(), expected[i].name) << i;
        EXPECT_EQ(track["source"].toString(), expected[i].source) << i;
        EXPECT_EQ(track["role"].toString(), expected[i].role) << i;
        EXPECT_EQ(track["notes"].size(), 1) << i;
    }
    EXPECT_TRUE((bool) transcription["success"]);
    EXPECT_TRUE((bool) transcription["estimated"]);
    EXPECT_EQ(transcription["midi"].toString(), midi.getFullPathName());
}

TEST(CloudTranscription, withoutATempoEventNotesAreTimedAt120)
{
    const auto folder = sandbox::freshFolder("midi-tempo");
    struct Case
    {
        double fileBpm; // 0: no tempo event
        double bpm;
        double secondNoteStart;
    };
    // The second note starts one beat in, 60 / bpm seconds: 0.5 at 120 and about 0.667 at 90. For
    // a file at 300 the reported tempo is capped at 240, but the notes keep the file's own timing,
    // 60 / 300 = 0.2.
    for (const auto& c : { Case { 0.0, 120.0, 0.5 }, Case { 90.0, 90.0, 60.0 / 90.0 }, Case { 300.0, 240.0, 0.2 } })
    {
        const auto midi = writeFile(folder, "beat.mid", midiBytes({ { "Kick", { 36, 38 } } }, c.fileBpm));
        const auto transcription = writeTranscriptionJson(midi, object({}));
        EXPECT_NEAR((double) transcription["bpm"], c.bpm, 0.01) << c.fileBpm;
        const auto& notes = transcription["tracks"][0]["notes"];
        ASSERT_EQ(notes.size(), 2);
        EXPECT_NEAR((double) notes[1]["start"], c.secondNoteStart, 0.001) << c.fileBpm;
        // Each note lasts one beat, so the second ends two beats in.
        EXPECT_NEAR((double) notes[1]["end"], 2.0 * c.secondNoteStart, 0.001) << c.fileBpm;
        EXPECT_EQ((int) notes[1]["pitch"], 38);
        EXPECT_EQ((int) notes[1]["velocity"], 100);
    }
}

TEST(CloudTranscription, stemsWithoutMidiBecomeEmptyTracks)
{
    const auto folder = sandbox::freshFolder("midi-stems");
    const auto midi = writeFile(folder, "beat.mid", midiBytes({ { "Kick", { 36 } }, { "Bass", { 40 } } }));
    // kick and bass are already covered by MIDI tracks, and the drums mix gets no track of its
    // own. That leaves snare, hats and vocals to be added as tracks without notes.
    const auto stems = object({ { "drums", "/s/drums.wav" }, { "bass", "/s/bass.wav" }, { "vocals", "/s/vocals.wav" },
                                { "kick", "/s/kick.wav" }, { "snare", "/s/snare.wav" }, { "hats", "/s/hats.wav" } });
    const auto transcription = writeTranscriptionJson(midi, stems);
    const auto* tracks = transcription["tracks"].getArray();
    ASSERT_NE(tracks, nullptr);
    // MIDI tracks come first, then the added stems. vocals was listed before snare and hats but
    // comes out last, so the order of the stems object doesn't carry over.
    const std::vector<std::pair<int, juce::String>> expected { { 0, "kick" }, { 5, "bass" }, { 1, "snare" },
                                                               { 2, "hats" }, { 6, "vocals" } };
    ASSERT_EQ(tracks->size(), (int) expected.size());
    for (int i = 0; i < tracks->size(); ++i)
    {
        EXPECT_EQ((int) (*tracks)[i]["track"], expected[(size_t) i].first) << i;
        EXPECT_EQ((*tracks)[i]["source"].toString(), expected[(size_t) i].second) << i;
    }
    // Vocals share lane 6 with the leads and are told apart by this role.
    EXPECT_EQ((*tracks)[4]["role"].toString(), "counter");
    EXPECT_EQ((*tracks)[2]["role"].toString(), "lead");
    EXPECT_EQ((*tracks)[2]["notes"].size(), 0);
    // An unreadable or missing MIDI file gives a void result, even with stems at hand, so callers
    // must test for that before using it.
    EXPECT_TRUE(writeTranscriptionJson(writeFile(folder, "bad.mid", "not midi"), stems).isVoid());
    EXPECT_TRUE(writeTranscriptionJson(folder.getChildFile("missing.mid"), stems).isVoid());
}
