/*
 * Builds the loopback cloud service and the engine that the cloud tests run against. Small helpers
 * make WAV, MIDI and JSON bodies, and serveWholeJob routes them so that a posted job can be polled
 * and its files downloaded. CloudEngine creates a take folder, starts a job on the engine's thread
 * and waits for it to end. Meanwhile the callbacks set in its constructor record statuses and
 * loader calls under one mutex, so that the test thread can read copies. ScopedVariable changes
 * the process environment for the length of a scope.
 */
#pragma once

#include "neural/cloud-jobs.h"
#include "neural/neural-beat-engine.h"
#include "neural/take-files.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// A scripted generation service on the loopback server and an engine whose cloud and
// recovery jobs talk to it, with waits short enough for tests.
namespace cloudfixtures
{
// A complete header line with its own CRLF, handed to the engine as it stands. A server on the
// other end sees the value "Bearer secret-token".
inline constexpr const char* kBearer = "Authorization: Bearer secret-token\r\n";
inline constexpr const char* kJobId = "gen_abc-123";

inline CloudClientLimits quickLimits()
{
    CloudClientLimits limits;
    limits.requestTimeoutMs = 5000;
    limits.pollIntervalMs = 5;
    limits.longestWaitMs = 60000.0; // a wait that never ends fails the test instead of hanging it
    limits.downloadConnectTimeoutMs = 5000;
    return limits;
}

/** A short stereo WAV file's bytes. */
inline std::string wavBytes(int samples = 2000, double rate = 44100.0)
{
    juce::MemoryBlock block;
    {
        // The inner scope has to close before the block is read: destroying the writer completes
        // the WAV header and deletes this stream, which then trims the block to the bytes written.
        auto* stream = new juce::MemoryOutputStream(block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio(2, samples);
        // The channels differ on purpose: the left is a sine of amplitude 0.5, the right a
        // seven-step ramp from -0.3 to 0.3.
        for (int i = 0; i < samples; ++i)
            audio.setSample(0, i, 0.5f * (float) std::sin(i * 0.05)), audio.setSample(1, i, (i % 7) * 0.1f - 0.3f);
        writer->writeFromAudioSampleBuffer(audio, 0, samples);
    }
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

struct MidiTrack
{
    juce::String name; // empty: no name event
    std::vector<int> pitches; // one quarter note each, one after another
};

/** A MIDI file of 480 ticks per quarter, optionally with a tempo event in its first track. */
inline std::string midiBytes(const std::vector<MidiTrack>& tracks, double bpm = 0.0)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(480);
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        juce::MidiMessageSequence sequence;
        // MIDI stores tempo as microseconds per quarter note, so 120 bpm becomes 60000000 / 120 =
        // 500000. A bpm of 0 leaves the event out.
        if (t == 0 && bpm > 0.0)
            sequence.addEvent(juce::MidiMessage::tempoMetaEvent((int) (60000000.0 / bpm)), 0);
        // Meta event type 3 is the track name in a standard MIDI file.
        if (tracks[t].name.isNotEmpty())
            sequence.addEvent(juce::MidiMessage::textMetaEvent(3, tracks[t].name), 0);
        // Notes touch without a gap: the first lasts from tick 0 to 480 and the second starts at
        // 480.
        double tick = 0.0;
        for (const int pitch : tracks[t].pitches)
        {
            sequence.addEvent(juce::MidiMessage::noteOn(1, pitch, (juce::uint8) 100), tick);
            sequence.addEvent(juce::MidiMessage::noteOff(1, pitch), tick + 480.0);
            tick += 480.0;
        }
        // Links each note-on to its note-off, now that the sequence holds its events.
        sequence.updateMatchedPairs();
        midi.addTrack(sequence);
    }
    juce::MemoryOutputStream out;
    midi.writeTo(out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

inline loopback::Reply json(int status, const juce::var& body)
{
    return { status, { { "Content-Type", "application/json" } }, juce::JSON::toString(body, true).toStdString(), true };
}

// Sends the text untouched under a JSON content type, so a test can serve truncated or oversized
// bodies that json() could not produce.
inline loopback::Reply rawJson(int status, const std::string& text)
{
    return { status, { { "Content-Type", "application/json" } }, text, true };
}

inline juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The returned var holds a counted reference to the object, so nobody deletes it by hand.
    // Properties keep the order of the list.
    auto* fields = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        fields->setProperty(name, value);
    return juce::var(fields);
}

inline juce::var fileItem(const juce::String& name, const juce::String& url)
{
    return object({ { "name", name }, { "url", url } });
}

/** A ready job with its mix at "/mix.wav" and the given file list. */
inline juce::var readyJob(const juce::Array<juce::var>& items)
{
    return object({ { "status", "ready" }, { "stemsStatus", "ready" }, { "audioUrl", "/mix.wav" },
                    { "files", object({ { "items", items } }) } });
}

inline std::string pollPath()
{
    return std::string("/v1/generate/") + kJobId;
}

/** The usual service: accepts the job, is ready at once and serves a mix, a drums and a bass
    stem and a MIDI file. */
inline void serveWholeJob(loopback::HttpServer& server)
{
    // Status 202 is the answer that counts as acceptance; the tests expect a 200 with the same id
    // to be refused.
    server.route("POST", "/v1/generate", json(202, object({ { "id", kJobId } })));
    // "AI Beat.wav" is the mix under its file name, and its URL has no route here, so a client
    // that fetched it from the list would fail. The capital extension of "drums.WAV" has to
    // survive into the saved file name.
    server.route("GET", pollPath(),
                 json(200, readyJob({ fileItem("drums.WAV", "/files/drums.wav"), fileItem("bass.wav", "/files/bass.wav"),
                                      fileItem("AI Beat.wav", "/files/never.wav"),
                                      fileItem("beat.mid", "/files/beat.mid"), fileItem("beat.mp3", "/files/beat.mp3") })));
    server.route("GET", "/mix.wav", loopback::ok(wavBytes()));
    // 5000 frames against 2000 in the mix and bass, so files made from the drums can be told by
    // their length.
    server.route("GET", "/files/drums.wav", loopback::ok(wavBytes(5000)));
    server.route("GET", "/files/bass.wav", loopback::ok(wavBytes()));
    server.route("GET", "/files/beat.mid", loopback::ok(midiBytes({ { "Kick", { 36, 36 } }, { "808", { 30 } } })));
    server.route("GET", "/files/beat.mp3", loopback::ok("mp3"));
}

// What the engine passed to the loader in one call. The transcription is reduced to whether an
// object came with it.
struct LoaderCall
{
    juce::File takeFolder;
    bool secondPass = false;
    bool hasTranscription = false;
};

/** An engine whose loader publishes every take and records the calls and statuses. */
struct CloudEngine
{
    // The renderer folder is declared before the engine, so it is ready when the engine's
    // constructor takes it.
    explicit CloudEngine(const juce::String& name, CloudClientLimits limits = quickLimits())
        : renderer(sandbox::freshFolder(name)), engine(renderer)
    {
        engine.setStatusObserver([this](const juce::String& text)
                                 {
                                     const std::lock_guard lock(mutex);
                                     statuses.push_back(text);
                                 });
        // The lock covers just the push and is released before publishTake. A status reported from
        // inside that call would enter the observer above, which locks the same non-recursive
        // mutex.
        engine.setTakeLoader([this](NeuralBeatEngine& owner, const juce::File& folder, const juce::var&,
                                    const juce::var& transcription, bool secondPass)
                             {
                                 {
                                     const std::lock_guard lock(mutex);
                                     loads.push_back({ folder, secondPass, transcription.isObject() });
                                 }
                                 NeuralResult loaded;
                                 loaded.mix = std::make_shared<juce::AudioBuffer<float>>(2, 16);
                                 owner.publishTake(std::move(loaded), folder.getChildFile("AI Beat.wav"), {},
                                                   secondPass ? "Take loaded" : "Audio ready");
                             });
        // The limits are captured by value, because the jobs run after the constructor's parameter
        // is gone.
        engine.setCloudJob([limits](NeuralBeatEngine& owner) { runCloudGeneration(owner, limits); });
        engine.setRecoveryJob([limits](NeuralBeatEngine& owner) { runTrackRecovery(owner, limits); });
    }

    // The default request names neither tempo nor key, which lets tests see what is recorded in
    // their absence.
    juce::File newTake(const juce::var& request = object({ { "family", "trap" }, { "seed", 7 } }))
    {
        const auto take = takefiles::createTakeFolder(renderer);
        EXPECT_TRUE(takefiles::writeObject(take.getChildFile("request.json"), request));
        return take;
    }

    // Gives up after 6000 sleeps of 10 ms, about a minute, and then returns false instead of
    // hanging the test.
    bool waitForEnd()
    {
        for (int i = 0; i < 6000 && engine.isThreadRunning(); ++i)
            juce::Thread::sleep(10);
        return ! engine.isThreadRunning();
    }

    /** A fresh cloud take against the URL; waits for the job's end and returns the take. */
    juce::File generate(const juce::String& url, const juce::String& bearer = kBearer)
    {
        const auto take = newTake();
        EXPECT_TRUE(engine.startFreshGeneration(take.getChildFile("request.json"), {}, url, bearer));
        EXPECT_TRUE(waitForEnd());
        return take;
    }

    // Resumes in an existing take folder. Unlike generate(), it passes no service URL.
    void recover(const juce::File& take, const juce::String& bearer = kBearer)
    {
        EXPECT_TRUE(engine.startRecovery(take.getChildFile("request.json"), bearer));
        EXPECT_TRUE(waitForEnd());
    }

    // Returns a copy made under the lock, so the caller can loop over it while the job still adds
    // statuses.
    std::vector<juce::String> statusesSeen()
    {
        const std::lock_guard lock(mutex);
        return statuses;
    }

    // Compares whole status lines, so a part of a line does not match.
    bool saw(const juce::String& text)
    {
        for (const auto& status : statusesSeen())
            if (status == text)
                return true;
        return false;
    }

    std::vector<LoaderCall> loadsSeen()
    {
        const std::lock_guard lock(mutex);
        return loads;
    }

    juce::File renderer;
    std::mutex mutex;
    std::vector<juce::String> statuses;
    std::vector<LoaderCall> loads;
    NeuralBeatEngine engine; // last: its thread reports into the members above
};

/** Sets an environment variable for one test and restores the sandbox's value afterwards. */
struct ScopedVariable
{
    // The name is kept as a pointer, not copied, so it must outlive this object, as a string
    // literal does.
    ScopedVariable(const char* variableName, const juce::String& value) : name(variableName)
    {
        // The old value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        const char* old = std::getenv(name);
        previous = old != nullptr ? juce::String(old) : juce::String();
        // Tells a variable that was set to nothing from one that was not set, so the destructor
        // can restore either state.
        hadValue = old != nullptr;
        ::setenv(name, value.toRawUTF8(), 1);
    }
    ~ScopedVariable()
    {
        if (hadValue)
            ::setenv(name, previous.toRawUTF8(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    juce::String previous;
    bool hadValue = false;
};
} // namespace cloudfixtures
