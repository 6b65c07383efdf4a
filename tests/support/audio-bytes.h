#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Audio files built byte by byte, so a test can make any header, honest or lying.
namespace audiobytes
{
struct Chunk
{
    std::string id;
    juce::MemoryBlock body;
    std::optional<juce::uint32> declaredLength; // the body's real size when not given
};

enum class ByteOrder
{
    little,
    big,
};

inline void putInt(juce::MemoryOutputStream& out, juce::uint32 value, ByteOrder order)
{
    if (order == ByteOrder::little)
        out.writeInt(static_cast<int>(value));
    else
        out.writeIntBigEndian(static_cast<int>(value));
}

inline juce::MemoryBlock container(const char* outerId, const char* formType, const std::vector<Chunk>& chunks,
                                   ByteOrder order)
{
    juce::MemoryBlock chunkBytes;
    {
        juce::MemoryOutputStream out(chunkBytes, false);
        for (const auto& chunk : chunks)
        {
            out.write(chunk.id.data(), 4);
            putInt(out, chunk.declaredLength.value_or(static_cast<juce::uint32>(chunk.body.getSize())), order);
            out.write(chunk.body.getData(), chunk.body.getSize());
            if ((chunk.body.getSize() & 1) != 0)
                out.writeByte(0);
        }
    }
    juce::MemoryBlock file;
    juce::MemoryOutputStream out(file, false);
    out.write(outerId, 4);
    putInt(out, static_cast<juce::uint32>(4 + chunkBytes.getSize()), order);
    out.write(formType, 4);
    out.write(chunkBytes.getData(), chunkBytes.getSize());
    out.flush();
    return file;
}

inline juce::MemoryBlock wav(const std::vector<Chunk>& chunks)
{
    return container("RIFF", "WAVE", chunks, ByteOrder::little);
}

inline juce::MemoryBlock aiff(const std::vector<Chunk>& chunks, const char* formType = "AIFF")
{
    return container("FORM", formType, chunks, ByteOrder::big);
}

/** The 16-byte body of a WAV "fmt " chunk. */
inline juce::MemoryBlock wavFormat(int tag, int channels, juce::uint32 rate, int bits)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    out.writeShort(static_cast<short>(tag));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(static_cast<int>(rate));
    out.writeInt(static_cast<int>(rate * static_cast<juce::uint32>(channels * bits / 8)));
    out.writeShort(static_cast<short>(channels * bits / 8));
    out.writeShort(static_cast<short>(bits));
    out.flush();
    return body;
}

/** The body of an AIFF "COMM" chunk at 44,100 Hz, with a compression type when one is given. */
inline juce::MemoryBlock aiffCommon(int channels, juce::uint32 frames, int bits, const char* compression = nullptr)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    out.writeShortBigEndian(static_cast<short>(channels));
    out.writeIntBigEndian(static_cast<int>(frames));
    out.writeShortBigEndian(static_cast<short>(bits));
    const juce::uint8 rate44100[10]{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    out.write(rate44100, sizeof(rate44100));
    if (compression != nullptr)
        out.write(compression, 4);
    out.flush();
    return body;
}

/** 16-bit frames counting up from 1 in every channel, little- or big-endian. */
inline juce::MemoryBlock pcm16Ramp(int frames, int channels, ByteOrder order = ByteOrder::little)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
        {
            if (order == ByteOrder::little)
                out.writeShort(static_cast<short>(frame + 1));
            else
                out.writeShortBigEndian(static_cast<short>(frame + 1));
        }
    out.flush();
    return body;
}

/** The body of an AIFF "SSND" chunk: offset and block size 0, then the samples. */
inline juce::MemoryBlock aiffSound(const juce::MemoryBlock& samples)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    out.write(samples.getData(), samples.getSize());
    out.flush();
    return body;
}

inline juce::MemoryBlock bytesOf(std::initializer_list<juce::uint8> bytes)
{
    return juce::MemoryBlock(std::data(bytes), bytes.size());
}

/** A mono 16-bit WAV of `frames` ramp frames at 44,100 Hz, followed by `after`. */
inline juce::MemoryBlock monoWav(int frames, std::vector<Chunk> after = {})
{
    std::vector<Chunk> chunks{{"fmt ", wavFormat(1, 1, 44100, 16), {}}, {"data", pcm16Ramp(frames, 1), {}}};
    chunks.insert(chunks.end(), after.begin(), after.end());
    return wav(chunks);
}

/** The body of a WAV "cue " chunk whose count says `points` but that holds one point. */
inline juce::MemoryBlock cuePointsClaimed(juce::uint32 points)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out(body, false);
    out.writeInt(static_cast<int>(points));
    for (int field = 0; field < 6; ++field)
        out.writeInt(field);
    out.flush();
    return body;
}

inline bool writeTo(const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData(bytes.getData(), bytes.getSize());
}

/** The sample value a ramp frame reads back as (frame counted from 0; the ramp wraps at 16 bits). */
inline float rampSample(int frame)
{
    return static_cast<float>(static_cast<juce::int16>(frame + 1)) / 32768.0f;
}
} // namespace audiobytes
