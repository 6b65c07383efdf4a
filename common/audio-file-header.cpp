/*
 * Identifies an audio file from its leading bytes and reports its shape without decoding a sample.
 * inspect matches the magic bytes and hands over to one reader per container. The WAV and AIFF
 * readers share walkChunks to find the format and sample chunks, trust the smaller of the declared
 * and real sizes, and build a minimal header that matches the frames counted. FLAC is judged by
 * its first metadata block, while Ogg and MP3 are just recognised. A refusal travels back as text
 * in problem, and the helpers that return a string use an empty one for success.
 */
#include "common/audio-file-header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace audioheader
{
namespace
{
// A four-byte id, then a 32-bit length that does not count these eight bytes.
constexpr int kChunkHeaderBytes = 8;
// The container id, its 32-bit size and the four-byte form type; the first chunk starts right
// after them.
constexpr int kMagicBytes = 12;
// Real files hold a dozen chunks; a walk this long is a damaged or hostile file.
constexpr int kMostChunksWalked = 1024;
// The decoders address sample bytes and frames with 32-bit integers.
constexpr juce::int64 kMostSampleBytes = std::numeric_limits<int>::max();

constexpr juce::uint16 kWavPcm = 1;
constexpr juce::uint16 kWavFloat = 3;
constexpr juce::uint16 kWavExtensible = 0xFFFE;
constexpr int kWavPlainFormatBytes = 16;
constexpr int kWavExtensibleFormatBytes = 40;
constexpr int kWavSubFormatOffset = 24;
// The extensible sub-format GUID after its first four bytes; the same for PCM and float.
constexpr std::array<juce::uint8, 12> kWavSubFormatSuffix{0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// In an RF64 file this length in the data chunk means that the real one is in the ds64 chunk.
constexpr juce::uint32 kRf64SizeInDs64 = 0xFFFFFFFF;
constexpr int kRf64SizesBytes = 28; // RIFF size, data size, sample count, table length
constexpr int kRf64DataSizeOffset = 8;

// Channels (2 bytes), frames (4), bits (2) and the 80-bit rate (10); the longer form adds a
// four-byte compression type.
constexpr int kAiffCommonBytes = 18;
constexpr int kAiffCommonWithCompressionBytes = 22;
constexpr int kAiffFramesOffset = 2;
constexpr int kAiffBitsOffset = 6;
constexpr int kAiffRateOffset = 8;
constexpr int kAiffSoundHeaderBytes = 8; // offset and block size before the samples
// The decoder reads the 80-bit rate only with this exponent byte and at most this much more.
constexpr juce::uint8 kAiffRateExponentHigh = 0x40;
constexpr juce::uint8 kAiffRateExponentLowMost = 0x1C;
// The exponent bias 16383 plus 31: shifting the top 32 mantissa bits right by this minus the
// exponent leaves the whole part of the rate.
constexpr int kAiffRateShiftBase = 16414;

constexpr int kFlacStreamInfoBytes = 34;
constexpr int kFlacFewestBits = 4;
constexpr int kFlacMostBits = 32;
constexpr int kId3HeaderBytes = 10;
constexpr int kId3FooterBytes = 10;
constexpr juce::uint8 kId3FooterFlag = 0x10;

using Bytes = const juce::uint8*;

// A short read counts as a failure, so callers never look at a partly filled buffer.
bool readAt(juce::InputStream& input, juce::int64 position, void* destination, int bytes)
{
    return input.setPosition(position) && input.read(destination, bytes) == bytes;
}

bool idIs(Bytes bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

HeaderCheck refuse(const juce::String& why)
{
    HeaderCheck check;
    check.problem = why;
    return check;
}

HeaderCheck containerOnly(Container container)
{
    HeaderCheck check;
    check.container = container;
    return check;
}

// Passing this check also guarantees at least one channel and one whole byte per sample, so
// frameBytes() can be used as a divisor.
juce::String shapeProblem(int channels, int bits, bool floating, int mostChannels)
{
    if (channels < 1 || channels > std::min(mostChannels, kMostChannelsEver))
        return "unsupported channel count";
    const bool pcmBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (floating ? bits != 32 : !pcmBits)
        return "unsupported bits per sample";
    return {};
}

// The chunk after one whose body starts at `body` and declares `length` bytes, or nothing
// when that chunk runs to or past the file's end.
std::optional<juce::int64> nextChunk(juce::int64 body, juce::int64 length, juce::int64 fileBytes)
{
    // Compares with the room left instead of adding first, so an exaggerated length never enters a
    // position.
    if (length >= fileBytes - body)
        return std::nullopt;
    // Chunks start on even offsets: a 5-byte body at 20 puts the next header at 26, not 25.
    return body + length + (length & 1);
}

// Walks the chunks after the container's own header, bounded by the file's real size and a
// count. `visit` sees each chunk's header bytes, where its body starts and its declared length
// (which it may replace), and sets `finished` once it has what it needs; it returns a problem
// or nothing.
template <typename Visit>
juce::String walkChunks(juce::InputStream& input, juce::int64 fileBytes, bool bigEndian, Visit&& visit)
{
    std::optional<juce::int64> position = kMagicBytes;
    // Running out of room for another chunk header ends the walk without a problem; the caller
    // notices by what it has not found.
    for (int walked = 0; position && *position + kChunkHeaderBytes <= fileBytes; ++walked)
    {
        // The count is tested before the read, so 1024 chunks can be visited and one more is an
        // error.
        if (walked == kMostChunksWalked)
            return "too many chunks";
        juce::uint8 header[kChunkHeaderBytes];
        if (!readAt(input, *position, header, kChunkHeaderBytes))
            break;
        const juce::int64 body = *position + kChunkHeaderBytes;
        juce::int64 length = bigEndian ? juce::ByteOrder::bigEndianInt(header + 4) : juce::ByteOrder::littleEndianInt(header + 4);
        bool finished = false;
        if (const juce::String problem = visit(header, body, length, walked, finished); problem.isNotEmpty())
            return problem;
        if (finished)
            break;
        // Has to follow the visit, which may have replaced length with the real size.
        position = nextChunk(body, length, fileBytes);
    }
    return {};
}

// Frames of `frameBytes` bytes that fit both what the header declares and what the file holds.
juce::int64 framesHeld(juce::int64 declaredBytes, juce::int64 start, juce::int64 fileBytes, int frameBytes)
{
    // The lower bound covers a start beyond the end of the file or a negative declared size, both
    // of which give no frames. With 1000 bytes declared, samples from 44 and a file of 444 bytes,
    // 400 bytes are held, or 100 frames of 4 bytes.
    const juce::int64 held = std::clamp<juce::int64>(std::min(declaredBytes, fileBytes - start), 0, kMostSampleBytes);
    // The division drops an incomplete last frame: 403 bytes still make 100 frames of 4.
    return held / frameBytes;
}

// The format chunk as found, and what it says.
struct SampleFormat
{
    // Kept raw so that the rebuilt header can repeat the fields exactly; size says how many of
    // them count.
    std::array<juce::uint8, kWavExtensibleFormatBytes> bytes{};
    int size = 0;
    int channels = 0;
    int bits = 0;
    juce::int64 frames = std::numeric_limits<juce::int64>::max();

    int frameBytes() const { return channels * (bits / 8); }
};

// The sample size is worked out again from whole frames, so it leaves out a trailing partial frame
// and stays within kMostSampleBytes.
HeaderCheck soundCheck(Container container, const SampleFormat& format, juce::int64 frames, juce::int64 sampleStart)
{
    HeaderCheck check;
    check.container = container;
    check.channels = format.channels;
    check.bitsPerSample = format.bits;
    check.frames = frames;
    check.sampleBytesStart = sampleStart;
    check.sampleBytes = frames * format.frameBytes();
    return check;
}

void writeId(juce::MemoryOutputStream& out, const char* id)
{
    out.write(id, 4);
}

// Reads the plain 16 bytes first and the longer form when the tag asks for it. Format bytes beyond
// the form in use are not kept: an 18-byte plain chunk goes into the new header as 16.
juce::String readWavFormat(juce::InputStream& input, juce::int64 body, juce::int64 length, int mostChannels,
                           SampleFormat& format)
{
    if (length < kWavPlainFormatBytes || !readAt(input, body, format.bytes.data(), kWavPlainFormatBytes))
        return "format chunk too short";
    Bytes bytes = format.bytes.data();
    const juce::uint16 tag = juce::ByteOrder::littleEndianShort(bytes);
    const juce::uint32 rate = juce::ByteOrder::littleEndianInt(bytes + 4);
    format.channels = juce::ByteOrder::littleEndianShort(bytes + 2);
    format.bits = juce::ByteOrder::littleEndianShort(bytes + 14);
    format.size = kWavPlainFormatBytes;

    bool floating = tag == kWavFloat;
    if (tag == kWavExtensible)
    {
        // Reads again from the start of the chunk into the same array, so the pointer above stays
        // valid and the fields already taken keep their values.
        if (length < kWavExtensibleFormatBytes || !readAt(input, body, format.bytes.data(), kWavExtensibleFormatBytes))
            return "format chunk too short";
        format.size = kWavExtensibleFormatBytes;
        Bytes subFormat = bytes + kWavSubFormatOffset;
        const juce::uint32 subTag = juce::ByteOrder::littleEndianInt(subFormat);
        // The real encoding is in the first four bytes of the sub-format; the remaining twelve
        // must match too, or the tag means something else.
        if (std::memcmp(subFormat + 4, kWavSubFormatSuffix.data(), kWavSubFormatSuffix.size()) != 0
            || (subTag != kWavPcm && subTag != kWavFloat))
            return "unsupported sample encoding";
        floating = subTag == kWavFloat;
    }
    else if (tag != kWavPcm && tag != kWavFloat)
    {
        return "unsupported sample encoding";
    }

    // The rate field is unsigned, and a value above the int maximum would turn negative in an int.
    if (rate == 0 || rate > static_cast<juce::uint32>(std::numeric_limits<int>::max()))
        return "unsupported sample rate";
    return shapeProblem(format.channels, format.bits, floating, mostChannels);
}

HeaderCheck inspectWav(juce::InputStream& input, juce::int64 fileBytes, bool isRf64, int mostChannels)
{
    std::optional<SampleFormat> format;
    juce::int64 dataStart = -1;
    juce::int64 dataDeclared = 0;
    juce::int64 rf64DataBytes = -1;

    // The RIFF size is not trusted: the walk is bounded by the file itself, and it ends as soon
    // as the format and the samples are found, so no chunk after them is ever read.
    const juce::String problem = walkChunks(input, fileBytes, false,
        [&](Bytes id, juce::int64 body, juce::int64& length, int walked, bool& finished) -> juce::String
        {
            // The 64-bit sizes are accepted just from the first chunk of an RF64 file; a ds64
            // chunk further on is skipped like an unknown one.
            if (isRf64 && walked == 0 && idIs(id, "ds64"))
            {
                juce::uint8 sizes[kRf64SizesBytes];
                if (length < kRf64SizesBytes || !readAt(input, body, sizes, kRf64SizesBytes))
                    return "damaged RF64 sizes";
                const juce::uint64 declared = juce::ByteOrder::littleEndianInt64(sizes + kRf64DataSizeOffset);
                // Limited while still unsigned: a declared size with its top bit set would become
                // negative in the cast.
                rf64DataBytes = static_cast<juce::int64>(std::min<juce::uint64>(declared, static_cast<juce::uint64>(fileBytes)));
            }
            else if (idIs(id, "fmt ") && !format)
            {
                SampleFormat found;
                // The first format chunk decides. A problem in it ends the walk at once, and later
                // ones are ignored.
                if (const auto formatProblem = readWavFormat(input, body, length, mostChannels, found); formatProblem.isNotEmpty())
                    return formatProblem;
                format = found;
            }
            else if (idIs(id, "data") && dataStart < 0)
            {
                // Writing through the reference also corrects the walk, which needs the real
                // length to step over the samples when the format chunk comes after them.
                if (isRf64 && length == kRf64SizeInDs64 && rf64DataBytes >= 0)
                    length = rf64DataBytes;
                dataStart = body;
                dataDeclared = length;
            }
            // The two chunks may come in either order, so each visit tests for both.
            finished = format && dataStart >= 0;
            return {};
        });
    if (problem.isNotEmpty())
        return refuse(problem);

    if (!format)
        return refuse("no format chunk");
    if (dataStart < 0)
        return refuse("no sample data");
    const juce::int64 frames = framesHeld(dataDeclared, dataStart, fileBytes, format->frameBytes());
    if (frames < 1)
        return refuse("no sample data");

    HeaderCheck check = soundCheck(Container::wav, *format, frames, dataStart);
    juce::MemoryOutputStream out(check.cleanHeader, false);
    writeId(out, "RIFF");
    // The RIFF size counts what follows its own field: with a 16-byte format and 400 sample bytes,
    // 4 + 8 + 16 + 8 + 400 = 436. An RF64 source also gets this plain form, since the sample size
    // is capped to fit 32 bits. The sum is 64-bit and may pass the int maximum; the cast keeps the
    // low 32 bits, which are the unsigned size.
    out.writeInt(static_cast<int>(4 + kChunkHeaderBytes + format->size + kChunkHeaderBytes + check.sampleBytes));
    writeId(out, "WAVE");
    writeId(out, "fmt ");
    out.writeInt(format->size);
    out.write(format->bytes.data(), static_cast<size_t>(format->size));
    writeId(out, "data");
    out.writeInt(static_cast<int>(check.sampleBytes));
    out.flush(); // trims the header to what was written
    return check;
}

juce::String readAiffCommon(juce::InputStream& input, juce::int64 body, juce::int64 length, int mostChannels,
                            SampleFormat& format)
{
    // The decoder reads a compression type whenever the chunk is longer than the plain form.
    format.size = length > kAiffCommonBytes ? kAiffCommonWithCompressionBytes : kAiffCommonBytes;
    // A chunk of 19 to 21 bytes is refused here, because it is longer than the plain form but too
    // short for a compression type.
    if (length < format.size || !readAt(input, body, format.bytes.data(), format.size))
        return "format chunk too short";
    Bytes bytes = format.bytes.data();
    // The field is signed, so 0xFFFF becomes -1 and shapeProblem refuses it; the same goes for the
    // bits below.
    format.channels = static_cast<juce::int16>(juce::ByteOrder::bigEndianShort(bytes));
    format.frames = juce::ByteOrder::bigEndianInt(bytes + kAiffFramesOffset);
    format.bits = static_cast<juce::int16>(juce::ByteOrder::bigEndianShort(bytes + kAiffBitsOffset));

    bool floating = false;
    if (format.size == kAiffCommonWithCompressionBytes)
    {
        Bytes compression = bytes + kAiffCommonBytes;
        floating = idIs(compression, "fl32") || idIs(compression, "FL32");
        // The integer types differ in byte order, which needs no handling here because the type is
        // copied into the new header with the other bytes.
        if (!floating && !idIs(compression, "NONE") && !idIs(compression, "twos") && !idIs(compression, "sowt"))
            return "unsupported sample encoding";
    }

    Bytes rate = bytes + kAiffRateOffset;
    // The two byte tests must come first: they hold the exponent to 0x4000 to 0x401C and so the
    // shift to 30 down to 2. For 44100 the bytes are 40 0E AC 44 00 00: the shift is 16414 - 16398
    // = 16, and 0xAC440000 >> 16 gives 44100. A result of zero means no usable rate.
    if (rate[0] != kAiffRateExponentHigh || rate[1] > kAiffRateExponentLowMost
        || (juce::ByteOrder::bigEndianInt(rate + 2) >> (kAiffRateShiftBase - juce::ByteOrder::bigEndianShort(rate))) == 0)
        return "unsupported sample rate";
    return shapeProblem(format.channels, format.bits, floating, mostChannels);
}

// formType points at the four bytes AIFF or AIFC from the file, which the new header repeats so
// that it agrees with the form of the common chunk.
HeaderCheck inspectAiff(juce::InputStream& input, juce::int64 fileBytes, Bytes formType, int mostChannels)
{
    std::optional<SampleFormat> common;
    juce::int64 soundStart = -1;
    juce::int64 soundDeclared = 0;

    const juce::String problem = walkChunks(input, fileBytes, true,
        [&](Bytes id, juce::int64 body, juce::int64& length, int, bool& finished) -> juce::String
        {
            if (idIs(id, "COMM") && !common)
            {
                SampleFormat found;
                if (const auto formatProblem = readAiffCommon(input, body, length, mostChannels, found); formatProblem.isNotEmpty())
                    return formatProblem;
                common = found;
            }
            else if (idIs(id, "SSND") && soundStart < 0)
            {
                juce::uint8 soundHeader[kAiffSoundHeaderBytes];
                if (length < kAiffSoundHeaderBytes || !readAt(input, body, soundHeader, kAiffSoundHeaderBytes))
                    return "no sample data";
                // The sound chunk may put unused bytes before the samples. With the body at 100, a
                // length of 52 and an offset of 4, the samples start at 112 and take 40 bytes. An
                // offset larger than the chunk makes the declared size negative, which framesHeld
                // turns into no frames.
                const juce::int64 offset = juce::ByteOrder::bigEndianInt(soundHeader);
                soundStart = body + kAiffSoundHeaderBytes + offset;
                soundDeclared = length - kAiffSoundHeaderBytes - offset;
            }
            finished = common && soundStart >= 0;
            return {};
        });
    if (problem.isNotEmpty())
        return refuse(problem);

    if (!common)
        return refuse("no format chunk");
    if (soundStart < 0)
        return refuse("no sample data");
    // Three limits apply: the frame count in the common chunk, the size of the sound chunk and the
    // bytes in the file.
    const juce::int64 frames = std::min(common->frames, framesHeld(soundDeclared, soundStart, fileBytes, common->frameBytes()));
    if (frames < 1)
        return refuse("no sample data");

    HeaderCheck check = soundCheck(Container::aiff, *common, frames, soundStart);
    // The copied common chunk still holds the frame count from the file. It is overwritten before
    // the copy is written out, so that the count and the sound chunk's size agree.
    const auto framesBigEndian = juce::ByteOrder::swapIfLittleEndian(static_cast<juce::uint32>(frames));
    std::memcpy(common->bytes.data() + kAiffFramesOffset, &framesBigEndian, sizeof(framesBigEndian));

    juce::MemoryOutputStream out(check.cleanHeader, false);
    writeId(out, "FORM");
    // Counts what follows the size field: in the plain form 4 + 8 + 18 + 8 + 8 = 46 bytes plus the
    // samples.
    out.writeIntBigEndian(static_cast<int>(4 + kChunkHeaderBytes + common->size + kChunkHeaderBytes
                                           + kAiffSoundHeaderBytes + check.sampleBytes));
    out.write(formType, 4);
    writeId(out, "COMM");
    out.writeIntBigEndian(common->size);
    out.write(common->bytes.data(), static_cast<size_t>(common->size));
    writeId(out, "SSND");
    out.writeIntBigEndian(static_cast<int>(kAiffSoundHeaderBytes + check.sampleBytes));
    // Offset and block size are both zero, as sampleBytesStart already lies past any offset in the
    // file.
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    out.flush(); // trims the header to what was written
    return check;
}

// start is 0 for a bare stream, or the end of the ID3 tag in front of it.
HeaderCheck inspectFlac(juce::InputStream& input, juce::int64 start, int mostChannels)
{
    juce::uint8 head[4 + 4 + kFlacStreamInfoBytes];
    if (!readAt(input, start, head, sizeof(head)) || !idIs(head, "fLaC"))
        return refuse("damaged FLAC stream header");
    Bytes block = head + 4;
    const juce::uint32 blockLength = (static_cast<juce::uint32>(block[1]) << 16) | (static_cast<juce::uint32>(block[2]) << 8) | block[3];
    // The low seven bits are the block type, which must be 0 for stream info; the top bit marks
    // the last metadata block and does not matter here.
    if ((block[0] & 0x7F) != 0 || blockLength < kFlacStreamInfoBytes)
        return refuse("damaged FLAC stream header");

    Bytes info = block + 4;
    // The rate takes 20 bits across three bytes: 0A C4 4x gives 0xA000 + 0xC40 + 4 = 44100.
    const juce::uint32 rate = (static_cast<juce::uint32>(info[10]) << 12) | (static_cast<juce::uint32>(info[11]) << 4) | (info[12] >> 4);
    // Channels and bits are stored less one. With the bytes 42 F0 here, the channel field is 1,
    // giving 2 channels, and the bits field is 15, giving 16 bits.
    const int channels = ((info[12] >> 1) & 0x07) + 1;
    const int bits = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
    // The length has 36 bits: the low half of this byte on top of the next four bytes.
    const juce::uint64 frames = (static_cast<juce::uint64>(info[13] & 0x0F) << 32) | juce::ByteOrder::bigEndianInt(info + 14);

    if (rate == 0)
        return refuse("unsupported sample rate");
    if (channels > std::min(mostChannels, kMostChannelsEver))
        return refuse("unsupported channel count");
    if (bits < kFlacFewestBits || bits > kFlacMostBits)
        return refuse("unsupported bits per sample");
    // Without a stated length the decoder would decode the whole stream just to count it.
    if (frames == 0)
        return refuse("FLAC stream without a stated length");
    if (frames > static_cast<juce::uint64>(std::numeric_limits<int>::max()))
        return refuse("too many frames");

    // No clean header or sample position is set, because the samples are compressed and the stream
    // is not rebuilt.
    HeaderCheck check = containerOnly(Container::flac);
    check.channels = channels;
    check.bitsPerSample = bits;
    check.frames = static_cast<juce::int64>(frames);
    return check;
}

// The end of an ID3v2 tag at the start of the file, or nothing when the bytes are not one.
std::optional<juce::int64> id3TagEnd(Bytes magic)
{
    if (std::memcmp(magic, "ID3", 3) != 0)
        return std::nullopt;
    juce::int64 size = 0;
    for (int i = 6; i < kId3HeaderBytes; ++i)
    {
        // Each size byte carries seven bits with the top one clear, so a set top bit means this is
        // no tag. The bytes 00 00 02 01 make 2 * 128 + 1 = 257.
        if ((magic[i] & 0x80) != 0)
            return std::nullopt;
        size = (size << 7) | magic[i];
    }
    // The stored size leaves out the header and the optional footer: 257 ends at 267, or at 277
    // with a footer.
    return kId3HeaderBytes + size + ((magic[5] & kId3FooterFlag) != 0 ? kId3FooterBytes : 0);
}
} // namespace

HeaderCheck inspect(juce::InputStream& input, int mostChannels)
{
    const juce::int64 fileBytes = input.getTotalLength();
    juce::uint8 magic[kMagicBytes];
    // Also refuses a stream that reports a negative length, and guarantees the twelve bytes that
    // the tests below read.
    if (fileBytes < kMagicBytes || !readAt(input, 0, magic, kMagicBytes))
        return refuse("too short to be audio");

    if ((idIs(magic, "RIFF") || idIs(magic, "RF64")) && idIs(magic + 8, "WAVE"))
        return inspectWav(input, fileBytes, idIs(magic, "RF64"), mostChannels);
    if (idIs(magic, "FORM") && (idIs(magic + 8, "AIFF") || idIs(magic + 8, "AIFC")))
        return inspectAiff(input, fileBytes, magic + 8, mostChannels);
    if (idIs(magic, "fLaC"))
        return inspectFlac(input, 0, mostChannels);
    if (idIs(magic, "OggS"))
        return containerOnly(Container::oggVorbis);
    if (const auto tagEnd = id3TagEnd(magic))
    {
        juce::uint8 next[4];
        // A tag can stand before FLAC as well as MP3, so the bytes behind it are checked; if they
        // are not FLAC or cannot be read, the file counts as MP3.
        if (readAt(input, *tagEnd, next, 4) && idIs(next, "fLaC"))
            return inspectFlac(input, *tagEnd, mostChannels);
        return containerOnly(Container::mp3);
    }
    // Eleven set bits, as in FF FB, are a much weaker sign than a four-letter id, so this test
    // comes last.
    const bool mpegFrameSync = magic[0] == 0xFF && (magic[1] & 0xE0) == 0xE0;
    if (mpegFrameSync)
        return containerOnly(Container::mp3);
    return refuse("unknown audio format");
}
} // namespace audioheader
