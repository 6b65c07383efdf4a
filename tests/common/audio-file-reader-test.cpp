/*
 * Builds audio files in memory, both valid and malformed, and checks what audiofile::open accepts
 * and what audiofile::decode then yields. The table rows go through openBytes, which gives either
 * a reader or a null reader with a problem text. Several tests then decode into a buffer of the
 * expected length and compare samples with the ramp the bytes were made from. The last test opens
 * real paths, because the file type and extension can be judged only there.
 */
#include "common/audio-file-reader.h"

#include "support/audio-bytes.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace
{
using namespace audiobytes;

audiofile::Limits roomyLimits()
{
    return {.largestFileBytes = 1 << 24, .longestSeconds = 60.0};
}

// The stream keeps its own copy of the bytes (the true), so the reader may outlive the block it
// was opened from.
audiofile::OpenedFile openBytes(const juce::MemoryBlock& bytes, const audiofile::Limits& limits = roomyLimits())
{
    return audiofile::open(std::make_unique<juce::MemoryInputStream>(bytes, true), limits);
}

Chunk monoFormat(int bits = 16)
{
    return {"fmt ", wavFormat(1, 1, 44100, bits), {}};
}

// declaredLength, when given, stands as the chunk's size in place of the real one, which lets a
// chunk claim more than it holds.
Chunk rampData(int frames, std::optional<juce::uint32> declaredLength = {})
{
    return {"data", pcm16Ramp(frames, 1), declaredLength};
}

// A file written by the framework's own encoder for `format`, holding a quiet tone.
juce::MemoryBlock encoded(juce::AudioFormat& format, int frames, double rate, int channels, int bits)
{
    juce::AudioBuffer<float> tone(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            tone.setSample(channel, i, 0.25f * std::sin(0.05f * static_cast<float>(i)));
    juce::MemoryBlock bytes;
    {
        // On success the writer takes ownership of the stream and deletes it; when createWriterFor
        // returns null it does not, so the stream is deleted by hand below. The inner scope
        // destroys the writer before bytes is returned, which completes the encoded file.
        auto* out = new juce::MemoryOutputStream(bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(out, rate, static_cast<unsigned int>(channels), bits, {}, 0));
        if (writer == nullptr)
        {
            delete out;
            return {};
        }
        writer->writeFromAudioSampleBuffer(tone, 0, frames);
    }
    return bytes;
}

juce::MemoryBlock flacWithoutAStatedLength()
{
    juce::FlacAudioFormat flac;
    juce::MemoryBlock bytes = encoded(flac, 4000, 44100.0, 1, 16);
    // The stream header's 36-bit frame count starts in the low half of byte 21.
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    // The high half of byte 21 belongs to the sample size and must survive. Clearing 4 bits here
    // and the 32 bits of bytes 22 to 25 makes the 36-bit count 0, which in FLAC means an unknown
    // length.
    data[21] &= 0xF0;
    std::fill(data + 22, data + 26, juce::uint8{0});
    return bytes;
}

juce::MemoryBlock manyEmptyChunksThenAudio()
{
    std::vector<Chunk> chunks(2000, Chunk{"junk", {}, {}});
    chunks.push_back(monoFormat());
    chunks.push_back(rampData(10));
    return wav(chunks);
}

juce::MemoryBlock filledWith(size_t bytes, char value)
{
    juce::MemoryBlock body(bytes);
    body.fillWith(static_cast<juce::uint8>(value));
    return body;
}

// The tags are never closed, so a recursive parser would go one level deeper for each of them.
juce::MemoryBlock deeplyNestedXml(int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out << "<a>";
    return out.getMemoryBlock();
}

juce::MemoryBlock adtlWithLyingLabel()
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    out.write("adtl", 4);
    out.write("labl", 4);
    out.writeInt(0); // too short for its own identifier
    out.write("ltxt", 4);
    // Also too short: the fixed fields of an ltxt entry take 20 bytes and this one declares 2.
    out.writeInt(2);
    out.writeShort(0);
    // flush trims the block to the 22 bytes written. The return below takes place before out is
    // destroyed, so without this the block could still hold spare space.
    out.flush();
    return body;
}
} // namespace

TEST(AudioFileReader, refusesFormatsThatNoDecoderCanReadSafely)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* problem;
    };
    // The expected text also fixes which check speaks first. The first row has neither a usable
    // sample size nor sample data, and the sample size is reported. In the row whose data chunk
    // comes first, the claimed 1 << 30 bytes swallow the format chunk behind it, so that chunk is
    // never found.
    const Case cases[] = {
        {"AIFF of 5 bits without sample data", aiff({{"COMM", aiffCommon(1, 1000, 5), {}}, {"junk", filledWith(2000, 0), {}}}),
         "unsupported bits per sample"},
        {"AIFF of 5 bits with sample data",
         aiff({{"COMM", aiffCommon(1, 100, 5), {}}, {"SSND", aiffSound(pcm16Ramp(100, 1, ByteOrder::big)), {}}}),
         "unsupported bits per sample"},
        {"AIFF without sample data", aiff({{"COMM", aiffCommon(1, 1000, 16), {}}}), "no sample data"},
        {"AIFF compressed", aiff({{"COMM", aiffCommon(1, 100, 16, "ima4"), {}}, {"SSND", aiffSound(pcm16Ramp(100, 1)), {}}}, "AIFC"),
         "unsupported sample encoding"},
        {"WAV of 12 bits", wav({monoFormat(12), rampData(100)}), "unsupported bits per sample"},
        {"WAV of 16-bit floats", wav({{"fmt ", wavFormat(3, 1, 44100, 16), {}}, rampData(100)}), "unsupported bits per sample"},
        {"WAV of ADPCM", wav({{"fmt ", wavFormat(2, 1, 44100, 16), {}}, rampData(100)}), "unsupported sample encoding"},
        {"WAV without channels", wav({{"fmt ", wavFormat(1, 0, 44100, 16), {}}, rampData(100)}), "unsupported channel count"},
        {"WAV of more channels than allowed", wav({{"fmt ", wavFormat(1, 9, 44100, 16), {}}, {"data", pcm16Ramp(10, 9), {}}}),
         "unsupported channel count"},
        {"WAV at 0 Hz", wav({{"fmt ", wavFormat(1, 1, 0, 16), {}}, rampData(100)}), "unsupported sample rate"},
        {"WAV with a cut-short format chunk", wav({{"fmt ", bytesOf({1, 0, 1, 0, 0x44, 0xAC}), {}}, rampData(100)}),
         "format chunk too short"},
        {"WAV without a format chunk", wav({rampData(100)}), "no format chunk"},
        {"WAV without sample data", wav({monoFormat()}), "no sample data"},
        {"WAV with an empty data chunk", wav({monoFormat(), rampData(0)}), "no sample data"},
        {"WAV whose data chunk comes first and runs past the end", wav({rampData(100, 1u << 30), monoFormat()}),
         "no format chunk"},
        {"WAV behind thousands of empty chunks", manyEmptyChunksThenAudio(), "too many chunks"},
        {"FLAC without a stated length", flacWithoutAStatedLength(), "FLAC stream without a stated length"},
        {"text", filledWith(3000, 'x'), "unknown audio format"},
        {"a few bytes", bytesOf({'R', 'I', 'F', 'F'}), "too short to be audio"},
    };
    for (const auto& c : cases)
    {
        const auto opened = openBytes(c.bytes);
        EXPECT_EQ(opened.reader, nullptr) << c.name;
        EXPECT_EQ(opened.problem, c.problem) << c.name;
    }
}

TEST(AudioFileReader, framesNeverExceedWhatTheFileHolds)
{
    // In RF64 a 32-bit size of 0xFFFFFFFF refers to the 64-bit sizes in the ds64 chunk: here 1 <<
    // 40 bytes, a terabyte, for the file and for the data, and half that number as 16-bit mono
    // frames.
    juce::MemoryBlock ds64;
    {
        juce::MemoryOutputStream out(ds64, false);
        out.writeInt64(1ll << 40);
        out.writeInt64(1ll << 40); // the data size
        out.writeInt64(1ll << 39);
        out.writeInt(0);
    }
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int frames;
    };
    // The frame count is the smaller of what the headers claim and what the bytes hold. 500 mono
    // 16-bit frames take 1000 bytes, so a claim of 1001 still gives 500, and an AIFF that states
    // 300 frames gives 300 though 500 are there.
    const Case cases[] = {
        {"WAV whose data chunk claims 16 MB", wav({monoFormat(), rampData(500, 1u << 24)}), 500},
        {"WAV whose data chunk claims 4 GB", wav({monoFormat(), rampData(500, 0xFFFFFFFFu)}), 500},
        {"WAV whose data chunk claims half a frame more", wav({monoFormat(), rampData(500, 1001)}), 500},
        {"RF64 whose sizes claim a terabyte", container("RF64", "WAVE", {{"ds64", ds64, {}}, monoFormat(), rampData(500, 0xFFFFFFFFu)}, ByteOrder::little), 500},
        {"AIFF whose chunks claim two billion frames",
         aiff({{"COMM", aiffCommon(1, 0x7FFFFFFF, 16), {}}, {"SSND", aiffSound(pcm16Ramp(500, 1, ByteOrder::big)), 0xFFFFFFF0u}}), 500},
        {"AIFF whose common chunk claims fewer frames than it holds",
         aiff({{"COMM", aiffCommon(1, 300, 16), {}}, {"SSND", aiffSound(pcm16Ramp(500, 1, ByteOrder::big)), {}}}), 300},
    };
    for (const auto& c : cases)
    {
        const auto opened = openBytes(c.bytes);
        ASSERT_NE(opened.reader, nullptr) << c.name << ": " << opened.problem;
        EXPECT_EQ(opened.reader->lengthInSamples, c.frames) << c.name;

        juce::AudioBuffer<float> decoded(1, static_cast<int>(opened.reader->lengthInSamples));
        ASSERT_TRUE(audiofile::decode(*opened.reader, decoded)) << c.name;
        EXPECT_FLOAT_EQ(decoded.getSample(0, 0), rampSample(0)) << c.name;
        // The last frame proves that the reported length is backed by real samples and not padded
        // with silence.
        EXPECT_FLOAT_EQ(decoded.getSample(0, c.frames - 1), rampSample(c.frames - 1)) << c.name;
    }
}

TEST(AudioFileReader, metadataChunksNeverReachTheDecoder)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // The first row declares 4 + 262144 * 24 = 6291460 bytes of cue points. Whatever the metadata
    // claims, and on whichever side of the samples it stands, the 500 frames must still be found.
    const Case cases[] = {
        {"cue points claimed after the samples", monoWav(500, {{"cue ", cuePointsClaimed(262144), 4 + 262144 * 24}})},
        {"cue points claimed before the samples",
         wav({monoFormat(), {"cue ", cuePointsClaimed(262144), {}}, rampData(500)})},
        {"broadcast text claiming 4 GB", monoWav(500, {{"bext", filledWith(602, 'A'), 0xFFFFFFF0u}})},
        {"sampler loops claiming 4 GB", monoWav(500, {{"smpl", filledWith(36, '\xff'), 0xFFFFFFF0u}})},
        {"labels shorter than their own fields", wav({monoFormat(), {"LIST", adtlWithLyingLabel(), {}}, rampData(500)})},
        {"deeply nested XML", wav({monoFormat(), {"iXML", deeplyNestedXml(100000), {}}, rampData(500)})},
    };
    for (const auto& c : cases)
    {
        const auto opened = openBytes(c.bytes);
        ASSERT_NE(opened.reader, nullptr) << c.name << ": " << opened.problem;
        EXPECT_EQ(opened.reader->lengthInSamples, 500) << c.name;
        EXPECT_EQ(opened.reader->metadataValues.size(), 0) << c.name;
    }
}

TEST(AudioFileReader, everySupportedEncodingReadsItsSamples)
{
    // The tag 0xFFFE says that the real encoding is named further on, by the GUID. The true below
    // appends to the plain format fields, and the 22 counts the bytes after it: 2 for the valid
    // bits, 4 for the speaker mask and 16 for the GUID.
    juce::MemoryBlock extensible = wavFormat(0xFFFE, 2, 48000, 16);
    {
        juce::MemoryOutputStream out(extensible, true);
        out.writeShort(22);
        out.writeShort(16);
        out.writeInt(3); // front left and right
        const juce::uint8 pcmGuid[16]{1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        out.write(pcmGuid, sizeof(pcmGuid));
    }
    juce::MemoryBlock floats;
    {
        juce::MemoryOutputStream out(floats, false);
        for (int i = 0; i < 300; ++i)
            out.writeFloat(rampSample(i));
    }
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        double rate;
        int channels;
        int frames;
        bool ramp;
    };
    const Case cases[] = {
        {"16-bit WAV", monoWav(300), 44100.0, 1, 300, true},
        {"extensible WAV", wav({{"fmt ", extensible, {}}, {"data", pcm16Ramp(300, 2), {}}}), 48000.0, 2, 300, true},
        {"float WAV", wav({{"fmt ", wavFormat(3, 1, 44100, 32), {}}, {"data", floats, {}}}), 44100.0, 1, 300, true},
        {"AIFF", aiff({{"COMM", aiffCommon(1, 300, 16), {}}, {"SSND", aiffSound(pcm16Ramp(300, 1, ByteOrder::big)), {}}}), 44100.0, 1, 300, true},
        {"little-endian AIFC", aiff({{"COMM", aiffCommon(2, 300, 16, "sowt"), {}}, {"SSND", aiffSound(pcm16Ramp(300, 2)), {}}}, "AIFC"),
         44100.0, 2, 300, true},
        {"FLAC", encoded(flac, 3000, 22050.0, 2, 24), 22050.0, 2, 3000, false},
        {"Ogg Vorbis", encoded(ogg, 3000, 44100.0, 1, 16), 44100.0, 1, 3000, false},
    };
    for (const auto& c : cases)
    {
        const auto opened = openBytes(c.bytes);
        ASSERT_NE(opened.reader, nullptr) << c.name << ": " << opened.problem;
        EXPECT_EQ(opened.reader->sampleRate, c.rate) << c.name;
        EXPECT_EQ(opened.reader->numChannels, static_cast<unsigned int>(c.channels)) << c.name;
        EXPECT_EQ(opened.reader->lengthInSamples, c.frames) << c.name;

        juce::AudioBuffer<float> decoded(c.channels, c.frames);
        ASSERT_TRUE(audiofile::decode(*opened.reader, decoded)) << c.name;
        // The ramp is compared at the last frame of the last channel, which a wrong frame stride
        // would miss. The encoded rows hold a tone of peak 0.25 instead, and Vorbis is lossy, so
        // only a loudness above 0.1 is asked of them.
        if (c.ramp)
            EXPECT_FLOAT_EQ(decoded.getSample(c.channels - 1, 299), rampSample(299)) << c.name;
        else
            EXPECT_GT(decoded.getMagnitude(0, c.frames), 0.1f) << c.name;
    }
}

TEST(AudioFileReader, callerCapsBoundRateLengthAndChannels)
{
    const auto tenthOfASecond = monoWav(4410);
    struct Case
    {
        const char* name;
        audiofile::Limits limits;
        bool opens;
    };
    // 4410 frames at 44100 Hz last exactly 0.1 s, and the length cap is inclusive, so that limit
    // opens the file. 0.09 s (3969 frames), 4409 frames and 44099 Hz each refuse it.
    const Case cases[] = {
        {"exactly the longest length", {.largestFileBytes = 1 << 20, .longestSeconds = 0.1}, true},
        {"longer than the longest length", {.largestFileBytes = 1 << 20, .longestSeconds = 0.09}, false},
        {"more frames than allowed", {.largestFileBytes = 1 << 20, .mostFrames = 4409}, false},
        {"a rate above the highest", {.largestFileBytes = 1 << 20, .highestSampleRate = 44099.0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openBytes(tenthOfASecond, c.limits).reader != nullptr, c.opens) << c.name;
}

TEST(AudioFileReader, decodingSilencesSamplesThatAreNotFinite)
{
    juce::MemoryBlock floats;
    {
        juce::MemoryOutputStream out(floats, false);
        out.writeFloat(0.5f);
        out.writeFloat(std::numeric_limits<float>::quiet_NaN());
        out.writeFloat(std::numeric_limits<float>::infinity());
        out.writeFloat(-0.5f);
    }
    const auto opened = openBytes(wav({{"fmt ", wavFormat(3, 1, 44100, 32), {}}, {"data", floats, {}}}));
    ASSERT_NE(opened.reader, nullptr) << opened.problem;
    juce::AudioBuffer<float> decoded(1, 4);
    ASSERT_TRUE(audiofile::decode(*opened.reader, decoded));
    // Only the two samples that are not finite become 0; their neighbours keep their values. 0.5
    // is exact in a float, so plain equality holds.
    EXPECT_EQ(decoded.getSample(0, 0), 0.5f);
    EXPECT_EQ(decoded.getSample(0, 1), 0.0f);
    EXPECT_EQ(decoded.getSample(0, 2), 0.0f);
    EXPECT_EQ(decoded.getSample(0, 3), -0.5f);
}

TEST(AudioFileReader, decodingGivesUpOnceItsTimeBudgetIsSpent)
{
    const int frames = 3 * 65536;
    const auto bytes = monoWav(frames);
    juce::AudioBuffer<float> decoded(1, frames);

    const auto withoutTime = openBytes(bytes);
    ASSERT_NE(withoutTime.reader, nullptr);
    // A budget of 0 ms makes decode report failure though the file is valid, so after a false the
    // buffer must not be taken as complete.
    EXPECT_FALSE(audiofile::decode(*withoutTime.reader, decoded, std::chrono::milliseconds(0)));

    const auto withTime = openBytes(bytes);
    ASSERT_NE(withTime.reader, nullptr);
    EXPECT_TRUE(audiofile::decode(*withTime.reader, decoded));
    EXPECT_FLOAT_EQ(decoded.getSample(0, frames - 1), rampSample(frames - 1));
}

TEST(AudioFileReader, opensOnlyRegularFilesWithinTheCapWhoseExtensionNamesTheirFormat)
{
    const auto folder = sandbox::freshFolder("audio-file-open");
    const auto bytes = monoWav(1000);
    // The cap is the exact file size, so the first check below needs an inclusive limit, and one
    // byte less has to refuse the same file.
    const audiofile::Limits limits{.largestFileBytes = static_cast<juce::int64>(bytes.getSize())};

    const auto kick = folder.getChildFile("Kick.WAV");
    ASSERT_TRUE(writeTo(kick, bytes));
    const auto named = folder.getChildFile("Kick.aif");
    ASSERT_TRUE(writeTo(named, bytes));
    // Opening a pipe for reading normally waits for a writer, and none exists here, so an open
    // that did not refuse it could hang the test.
    const auto fifo = folder.getChildFile("Pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // This link has an audio extension but leads to a device that yields zeros without end; what
    // it leads to has to decide.
    const auto device = folder.getChildFile("Zero.wav");
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(device, true));

    EXPECT_NE(audiofile::open(kick, limits).reader, nullptr);
    EXPECT_EQ(audiofile::open(kick, {.largestFileBytes = limits.largestFileBytes - 1}).reader, nullptr);
    EXPECT_EQ(audiofile::open(named, limits).problem, "contents do not match the file extension");
    EXPECT_EQ(audiofile::open(fifo, limits).reader, nullptr);
    EXPECT_EQ(audiofile::open(device, limits).reader, nullptr);
    EXPECT_EQ(audiofile::open(folder.getChildFile("missing.wav"), limits).reader, nullptr);
}
