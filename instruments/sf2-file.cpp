/*
 * Converts a SoundFont 2 file image into a FontFile and back. parseFont splits the RIFF body into
 * chunks, finds the record tables, decodes them, and then checks that zone, instrument and sample
 * indices stay inside the tables they point into. The format closes its tables with terminal
 * records; parsing uses them as end marks and drops them, and writeFont makes them anew, so a
 * FontFile holds real records only. readFontFile and writeFontFile add the file access. Failures
 * return false with a text in error.
 */
#include "instruments/sf2-file.h"

#include "common/atomic-file.h"
#include "common/regular-file.h"

#include <bit>
#include <cstring>

namespace sf2
{
namespace
{
// Record sizes in bytes as they lie in the file. Fields are read at fixed offsets instead of
// through C++ structs, so padding and the machine's byte order play no part.
constexpr size_t kPresetHeaderSize = 38;
constexpr size_t kBagSize = 4;
constexpr size_t kModulatorSize = 10;
constexpr size_t kGeneratorSize = 4;
constexpr size_t kInstrumentHeaderSize = 22;
constexpr size_t kSampleHeaderSize = 46;
constexpr size_t kNameSize = 20;

// A bounded view of the file: every read checks its length first.
struct ByteView
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;

    // Compares by subtraction because offset + length could wrap around; the first test ensures
    // that size - offset cannot. With size 100 and offset 96, a length of 4 passes and 5 fails.
    bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    // Does no range check itself: callers first use has or go through recordTable. The low byte
    // comes first, so the bytes 34 12 (hex) read as 0x1234.
    uint16_t u16(size_t offset) const { return (uint16_t) (bytes[offset] | (bytes[offset + 1] << 8)); }
    uint32_t u32(size_t offset) const
    {
        // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a high byte
        // of 128 or more would be shifted into the sign bit.
        return (uint32_t) bytes[offset] | ((uint32_t) bytes[offset + 1] << 8) | ((uint32_t) bytes[offset + 2] << 16)
               | ((uint32_t) bytes[offset + 3] << 24);
    }
    bool tagIs(size_t offset, const char* tag) const { return std::memcmp(bytes + offset, tag, 4) == 0; }
    // The new view shares the bytes and does not check the range, so the caller must have done so.
    ByteView slice(size_t offset, size_t length) const { return { bytes + offset, length }; }
};

// Reads a fixed-length field that may lack a closing zero, as a name filling all 20 bytes does.
// Bytes outside printable ASCII become '?', so one odd byte neither ends the name nor spoils a log
// line.
juce::String readName(ByteView view, size_t offset, size_t length)
{
    juce::String name;
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = view.bytes[offset + i];
        if (c == 0)
            break;
        name += (c >= 32 && c < 127) ? (juce::juce_wchar) c : (juce::juce_wchar) '?';
    }
    return name.trimEnd();
}

// The fifth tag byte stays zero so that the tag can be used as a C string in messages. The body
// points into the file image, which must outlive the chunk.
struct Chunk
{
    char tag[5] {};
    ByteView body;
};

// Splits a chunk list into its chunks; false when a chunk claims more bytes than remain.
bool splitChunks(ByteView list, std::vector<Chunk>& chunks, juce::String& error, const char* where)
{
    size_t offset = 0;
    while (offset < list.size)
    {
        // A chunk header takes eight bytes: a four-letter tag and a 32-bit length.
        if (! list.has(offset, 8))
        {
            error = juce::String("truncated chunk header in ") + where;
            return false;
        }
        Chunk chunk;
        std::memcpy(chunk.tag, list.bytes + offset, 4);
        // Unprintable tag bytes would garble the error text below. The tags searched for contain
        // no '?', so a changed tag cannot be taken for one of them.
        for (auto& c : chunk.tag)
            if (c != 0 && (c < 32 || c > 126))
                c = '?';
        const auto length = (size_t) list.u32(offset + 4);
        if (! list.has(offset + 8, length))
        {
            error = juce::String("chunk \"") + juce::String(chunk.tag) + "\" in " + where + " runs past the end of the file";
            return false;
        }
        chunk.body = list.slice(offset + 8, length);
        chunks.push_back(chunk);
        // Bodies of odd length are followed by a padding byte that the length does not count: a
        // body of 5 bytes moves the offset by 8 + 5 + 1 = 14. If the padding is missing at the
        // very end, the offset lands one past the list and the loop simply stops.
        offset += 8 + length + (length & 1);
    }
    return true;
}

// Of several chunks with one tag the first counts. The pointer refers into the vector and lasts
// only while that is unchanged.
const Chunk* findChunk(const std::vector<Chunk>& chunks, const char* tag)
{
    for (const auto& chunk : chunks)
        if (std::memcmp(chunk.tag, tag, 4) == 0)
            return &chunk;
    return nullptr;
}

// A LIST body opens with a four-byte type, which is compared and then cut off, so body holds only
// the chunks inside. It is left as it was when no list matches.
bool findList(const std::vector<Chunk>& chunks, const char* type, ByteView& body)
{
    for (const auto& chunk : chunks)
        if (std::memcmp(chunk.tag, "LIST", 4) == 0 && chunk.body.size >= 4 && chunk.body.tagIs(0, type))
        {
            body = chunk.body.slice(4, chunk.body.size - 4);
            return true;
        }
    return false;
}

// Finds a record table and checks that it holds whole records, at least minimumCount.
bool recordTable(const std::vector<Chunk>& chunks, const char* tag, size_t recordSize, size_t minimumCount,
                 ByteView& table, size_t& count, juce::String& error)
{
    const auto* chunk = findChunk(chunks, tag);
    if (chunk == nullptr)
    {
        error = juce::String("missing \"") + tag + "\" table";
        return false;
    }
    // A remainder would mean a cut-off last record. Once this holds, the record at any index below
    // count can be read without a further length check.
    if (chunk->body.size % recordSize != 0)
    {
        error = juce::String("\"") + tag + "\" table is not a whole number of records";
        return false;
    }
    count = chunk->body.size / recordSize;
    // The minimum includes the terminal record: two preset headers mean one real preset and the
    // end mark.
    if (count < minimumCount)
    {
        error = juce::String("\"") + tag + "\" table is too short";
        return false;
    }
    table = chunk->body;
    return true;
}

// Needs a table and count that come from recordTable; the reads here are not checked again, nor
// are those of the two readers below.
std::vector<Bag> readBags(ByteView table, size_t count)
{
    std::vector<Bag> bags(count);
    for (size_t i = 0; i < count; ++i)
        bags[i] = { table.u16(i * kBagSize), table.u16(i * kBagSize + 2) };
    return bags;
}

std::vector<GeneratorRecord> readGenerators(ByteView table, size_t count)
{
    std::vector<GeneratorRecord> generators(count);
    for (size_t i = 0; i < count; ++i)
        generators[i] = { table.u16(i * kGeneratorSize), table.u16(i * kGeneratorSize + 2) };
    return generators;
}

std::vector<ModulatorRecord> readModulators(ByteView table, size_t count)
{
    std::vector<ModulatorRecord> modulators(count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto at = i * kModulatorSize;
        // The amount is the one signed field: 0xFFFF is read as -1.
        modulators[i] = { table.u16(at), table.u16(at + 2), (int16_t) table.u16(at + 4), table.u16(at + 6),
                          table.u16(at + 8) };
    }
    return modulators;
}

// Checks one level of the zone hierarchy (headers -> bags -> generators and modulators)
// and cuts the tables to what the headers reach, dropping the terminal records.
bool checkZones(const char* level, const std::vector<uint16_t>& headerFirstBags, std::vector<Bag>& bags,
                std::vector<GeneratorRecord>& generators, std::vector<ModulatorRecord>& modulators,
                juce::String& error)
{
    // A header owns the bags from its own first index up to that of the next header, so the
    // indices must not fall. First bags 0, 2, 5 mean that header 0 owns bags 0 and 1, header 1
    // owns bags 2 to 4, and the terminal header's 5 is the end.
    for (size_t i = 1; i < headerFirstBags.size(); ++i)
        if (headerFirstBags[i] < headerFirstBags[i - 1])
        {
            error = juce::String(level) + " zone indices go backwards";
            return false;
        }
    // Needs at least one header, which the minimum counts in parseFont provide. The bag at bagsEnd
    // must exist too, since it marks where the last zone's records stop; hence >= in the test.
    const size_t bagsEnd = headerFirstBags.back();
    if (bagsEnd >= bags.size())
    {
        error = juce::String(level) + " zones point past the bag table";
        return false;
    }
    // Runs up to and including the terminal bag, whose indices set the new table sizes below.
    for (size_t i = 0; i <= bagsEnd; ++i)
    {
        if (i > 0
            && (bags[i].firstGenerator < bags[i - 1].firstGenerator
                || bags[i].firstModulator < bags[i - 1].firstModulator))
        {
            error = juce::String(level) + " generator or modulator indices go backwards";
            return false;
        }
        // An index equal to the table size is allowed: it describes a zone that has no records at
        // the end of the table.
        if (bags[i].firstGenerator > generators.size() || bags[i].firstModulator > modulators.size())
        {
            error = juce::String(level) + " zone points past the generator or modulator table";
            return false;
        }
    }
    // The bags must be cut last, because the terminal bag that supplies both sizes is removed by
    // that cut. Afterwards the last zone's records end where the tables end.
    generators.resize(bags[bagsEnd].firstGenerator);
    modulators.resize(bags[bagsEnd].firstModulator);
    bags.resize(bagsEnd);
    return true;
}
} // namespace

// Fills the font step by step, so after a failure it may be partly filled and must not be used.
// Everything is copied out of data, which may be freed after the call.
bool parseFont(const void* data, size_t size, FontFile& font, juce::String& error)
{
    font = FontFile {};
    // A null pointer counts as an empty file and fails the header check.
    const ByteView file { static_cast<const uint8_t*>(data), data == nullptr ? 0 : size };
    if (! file.has(0, 12) || ! file.tagIs(0, "RIFF") || ! file.tagIs(8, "sfbk"))
    {
        error = "not a SoundFont 2 file";
        return false;
    }
    // The length counts from byte 8 and so includes the four bytes of "sfbk"; the chunks take the
    // rest, from byte 12. A length of 100 needs a file of at least 108 bytes, and bytes beyond
    // that are ignored.
    const auto riffLength = (size_t) file.u32(4);
    if (riffLength < 4 || ! file.has(8, riffLength))
    {
        error = "file is truncated";
        return false;
    }

    std::vector<Chunk> top;
    if (! splitChunks(file.slice(12, riffLength - 4), top, error, "the file"))
        return false;

    ByteView info, sampleList, presetList;
    // The INFO list supplies only the name, so a missing or damaged one does not fail the parse.
    if (findList(top, "INFO", info))
    {
        std::vector<Chunk> infoChunks;
        if (splitChunks(info, infoChunks, error, "INFO") && findChunk(infoChunks, "INAM") != nullptr)
        {
            const auto* nameChunk = findChunk(infoChunks, "INAM");
            font.name = readName(nameChunk->body, 0, nameChunk->body.size);
        }
        // splitChunks may have left a message, which must not stay behind when the font goes on to
        // load.
        error.clear();
    }
    if (! findList(top, "sdta", sampleList))
    {
        error = "missing sample data";
        return false;
    }
    if (! findList(top, "pdta", presetList))
    {
        error = "missing preset data";
        return false;
    }

    std::vector<Chunk> sampleChunks, presetChunks;
    if (! splitChunks(sampleList, sampleChunks, error, "sdta") || ! splitChunks(presetList, presetChunks, error, "pdta"))
        return false;

    if (const auto* smpl = findChunk(sampleChunks, "smpl"))
    {
        // Two bytes make one sample, and an odd last byte is dropped. Without this chunk the
        // sample data stays empty, and the range check further down then refuses any non-ROM
        // sample that has a length.
        font.sampleData.resize(smpl->body.size / 2);
        // The file's samples are little-endian: on such a machine they are the vector's bytes.
        // A chunk shorter than one sample leaves the vector without storage to copy into.
        if constexpr (std::endian::native == std::endian::little)
        {
            if (! font.sampleData.empty())
                std::memcpy(font.sampleData.data(), smpl->body.bytes, font.sampleData.size() * sizeof(int16_t));
        }
        else
            for (size_t i = 0; i < font.sampleData.size(); ++i)
                font.sampleData[i] = (int16_t) smpl->body.u16(i * 2);
    }

    ByteView phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    size_t phdrCount, pbagCount, pmodCount, pgenCount, instCount, ibagCount, imodCount, igenCount, shdrCount;
    // The chain stops at the first table that fails, so error describes that one. Tables closed by
    // a terminal record that is needed later have a minimum above zero; generator and modulator
    // tables may be empty.
    if (! recordTable(presetChunks, "phdr", kPresetHeaderSize, 2, phdr, phdrCount, error)
        || ! recordTable(presetChunks, "pbag", kBagSize, 1, pbag, pbagCount, error)
        || ! recordTable(presetChunks, "pmod", kModulatorSize, 0, pmod, pmodCount, error)
        || ! recordTable(presetChunks, "pgen", kGeneratorSize, 0, pgen, pgenCount, error)
        || ! recordTable(presetChunks, "inst", kInstrumentHeaderSize, 1, inst, instCount, error)
        || ! recordTable(presetChunks, "ibag", kBagSize, 1, ibag, ibagCount, error)
        || ! recordTable(presetChunks, "imod", kModulatorSize, 0, imod, imodCount, error)
        || ! recordTable(presetChunks, "igen", kGeneratorSize, 0, igen, igenCount, error)
        || ! recordTable(presetChunks, "shdr", kSampleHeaderSize, 1, shdr, shdrCount, error))
        return false;

    // Holds one entry more than there are presets: the terminal header's index is the end of the
    // last preset's zones, which checkZones needs.
    std::vector<uint16_t> presetFirstBags;
    for (size_t i = 0; i < phdrCount; ++i)
    {
        const auto at = i * kPresetHeaderSize;
        presetFirstBags.push_back(phdr.u16(at + 24));
        // The last header contributes only its bag index and is not stored as a preset.
        if (i + 1 == phdrCount)
            break;
        PresetHeader header;
        header.name = readName(phdr, at, kNameSize);
        header.program = phdr.u16(at + 20);
        header.bank = phdr.u16(at + 22);
        header.firstBag = phdr.u16(at + 24);
        header.library = phdr.u32(at + 26);
        header.genre = phdr.u32(at + 30);
        header.morphology = phdr.u32(at + 34);
        font.presets.push_back(header);
    }

    // Works as for the presets: the terminal record gives the closing bag index but no instrument.
    std::vector<uint16_t> instrumentFirstBags;
    for (size_t i = 0; i < instCount; ++i)
    {
        const auto at = i * kInstrumentHeaderSize;
        instrumentFirstBags.push_back(inst.u16(at + 20));
        if (i + 1 < instCount)
            font.instruments.push_back({ readName(inst, at, kNameSize), inst.u16(at + 20) });
    }

    // Leaves out the terminal record. Adding to i instead of subtracting from the unsigned count
    // avoids wrapping at zero.
    for (size_t i = 0; i + 1 < shdrCount; ++i)
    {
        const auto at = i * kSampleHeaderSize;
        SampleHeader sample;
        sample.name = readName(shdr, at, kNameSize);
        sample.start = shdr.u32(at + 20);
        sample.end = shdr.u32(at + 24);
        sample.loopStart = shdr.u32(at + 28);
        sample.loopEnd = shdr.u32(at + 32);
        sample.sampleRate = shdr.u32(at + 36);
        sample.originalPitch = shdr.bytes[at + 40];
        // A signed number of cents in one byte: 0xFB means 5 cents down.
        sample.pitchCorrection = (int8_t) shdr.bytes[at + 41];
        sample.sampleLink = shdr.u16(at + 42);
        sample.sampleType = shdr.u16(at + 44);
        // ROM samples give positions in a sound chip's memory, not in this file, so their range
        // cannot be checked here. For the others end is one past the last sample and may equal the
        // size of the data.
        if ((sample.sampleType & kRomSampleFlag) == 0
            && (sample.start > sample.end || sample.end > font.sampleData.size()))
        {
            error = "sample \"" + sample.name + "\" lies outside the sample data";
            return false;
        }
        font.samples.push_back(sample);
    }

    font.presetBags = readBags(pbag, pbagCount);
    font.presetGenerators = readGenerators(pgen, pgenCount);
    font.presetModulators = readModulators(pmod, pmodCount);
    font.instrumentBags = readBags(ibag, ibagCount);
    font.instrumentGenerators = readGenerators(igen, igenCount);
    font.instrumentModulators = readModulators(imod, imodCount);
    // Checks presets and instruments separately, as each level has its own bag, generator and
    // modulator tables.
    if (! checkZones("preset", presetFirstBags, font.presetBags, font.presetGenerators, font.presetModulators, error)
        || ! checkZones("instrument", instrumentFirstBags, font.instrumentBags, font.instrumentGenerators,
                        font.instrumentModulators, error))
        return false;
    // The casts lose nothing, because checkZones cut each bag table to a length that came from a
    // 16-bit header field.
    font.presetBagsEnd = (uint16_t) font.presetBags.size();
    font.instrumentBagsEnd = (uint16_t) font.instrumentBags.size();

    // Runs after the cut, so only generators that belong to a zone are judged. With three
    // instruments the amounts 0 to 2 pass and 3 fails.
    for (const auto& generator : font.presetGenerators)
        if (generator.oper == instrument && generator.amount >= font.instruments.size())
        {
            error = "a preset names an instrument that does not exist";
            return false;
        }
    // The sample list no longer holds the terminal record, so a generator that points to it is
    // refused too.
    for (const auto& generator : font.instrumentGenerators)
        if (generator.oper == sampleID && generator.amount >= font.samples.size())
        {
            error = "an instrument names a sample that does not exist";
            return false;
        }
    if (font.presets.empty())
    {
        error = "the font has no presets";
        return false;
    }
    return true;
}

bool readFontFile(const juce::File& file, FontFile& font, juce::String& error)
{
    // Tested separately so that a missing file gets its own message instead of the general one
    // below.
    if (! file.exists())
    {
        error = "file not found: " + file.getFullPathName();
        return false;
    }
    // Holds the whole file in memory while parsing; the image is released on return, as the font
    // keeps its own copies.
    const auto image = regularfile::readBytes(file, kLargestFontFileBytes);
    if (! image)
    {
        error = "not a readable regular file of at most 2 GiB: " + file.getFullPathName();
        return false;
    }
    if (! parseFont(image->getData(), image->getSize(), font, error))
    {
        error = file.getFileName() + ": " + error;
        return false;
    }
    return true;
}

namespace
{
// Appends SoundFont structures to a memory stream. The stream must allow moving back, because
// chunk fills in a length after its body has been written.
struct ChunkWriter
{
    juce::MemoryOutputStream& out;

    void tag(const char* text) { out.write(text, 4); }
    // JUCE writes short and int values with the low byte first on every machine, which is the
    // order ByteView reads.
    void u16(uint16_t value) { out.writeShort((short) value); }
    void u32(uint32_t value) { out.writeInt((int) value); }
    void name(const juce::String& text, size_t length)
    {
        // The zeroed array pads short names to the full field. copyToUTF8 counts the closing zero
        // in its limit, so a 20-byte field holds at most 19 bytes of text. length must not exceed
        // the array.
        char bytes[kNameSize + 1] {};
        text.copyToUTF8(bytes, length);
        out.write(bytes, length);
    }
    // Writes a chunk whose body the callback fills; the length is patched afterwards.
    template <typename Body>
    void chunk(const char* chunkTag, Body&& body)
    {
        tag(chunkTag);
        // Each call remembers its own length position, which is what lets chunks be nested inside
        // a body.
        const auto lengthAt = out.getPosition();
        u32(0);
        body();
        // Subtracts the four bytes of the length field itself: with the field at 4 and the stream
        // at 18 after the body, the length is 10.
        const auto length = (uint32_t) (out.getPosition() - lengthAt - 4);
        // The padding byte is left out of this chunk's length but falls within the body, and so
        // the length, of an enclosing chunk.
        if ((length & 1) != 0)
            out.writeByte(0);
        // Taken after the padding, so that writing resumes behind it; without the return to this
        // position the next chunk would overwrite the body.
        const auto end = out.getPosition();
        out.setPosition(lengthAt);
        u32(length);
        out.setPosition(end);
    }
    void list(const char* type, const std::function<void()>& body)
    {
        chunk("LIST", [&] {
            // Written inside the body, so the list's length includes the type, as findList
            // expects.
            tag(type);
            body();
        });
    }
    void bags(const std::vector<Bag>& table, size_t generatorCount, size_t modulatorCount)
    {
        for (const auto& bag : table)
        {
            u16(bag.firstGenerator);
            u16(bag.firstModulator);
        }
        // The terminal bag: its indices are the table sizes and close the last zone. The fields
        // have 16 bits, so neither count may exceed 65535.
        u16((uint16_t) generatorCount);
        u16((uint16_t) modulatorCount);
    }
    void generators(const std::vector<GeneratorRecord>& table)
    {
        for (const auto& generator : table)
        {
            u16(generator.oper);
            u16(generator.amount);
        }
        // One terminal generator, four zero bytes covering both of its 16-bit fields.
        u32(0);
    }
    void modulators(const std::vector<ModulatorRecord>& table)
    {
        for (const auto& modulator : table)
        {
            u16(modulator.source);
            u16(modulator.destination);
            u16((uint16_t) modulator.amount);
            u16(modulator.amountSource);
            u16(modulator.transform);
        }
        // The terminal modulator: five 16-bit zeros make up one 10-byte record.
        for (int i = 0; i < 5; ++i)
            u16(0);
    }
};
} // namespace

// Builds the complete image in memory. The indices are written as they stand, so the font must be
// consistent, as one accepted by parseFont is, and its tables must not contain terminal records.
// The callbacks run at once, so the order of the calls is the order in the file.
juce::MemoryBlock writeFont(const FontFile& font)
{
    juce::MemoryOutputStream out;
    ChunkWriter w { out };
    w.chunk("RIFF", [&] {
        w.tag("sfbk");
        w.list("INFO", [&] {
            w.chunk("ifil", [&] {
                // Major and minor number of the format version, 2.01.
                w.u16(2);
                w.u16(1);
            });
            // Seven letters and the closing zero of the literal make eight bytes, so no padding is
            // needed.
            w.chunk("isng", [&] { out.write("EMU8000", 8); });
            w.chunk("INAM", [&] {
                const auto name = font.name.isEmpty() ? juce::String("Untitled") : font.name;
                // The extra byte is the closing zero. "Untitled" thus takes 9 bytes, and chunk
                // adds one of padding.
                out.write(name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
            });
        });
        w.list("sdta", [&] {
            w.chunk("smpl", [&] {
                // Goes through u16 value by value, so the byte order is right on any machine.
                for (auto value : font.sampleData)
                    w.u16((uint16_t) value);
            });
        });
        w.list("pdta", [&] {
            w.chunk("phdr", [&] {
                for (const auto& preset : font.presets)
                {
                    w.name(preset.name, kNameSize);
                    w.u16(preset.program);
                    w.u16(preset.bank);
                    w.u16(preset.firstBag);
                    w.u32(preset.library);
                    w.u32(preset.genre);
                    w.u32(preset.morphology);
                }
                // The terminal preset. Its bag index is the one field parseFont uses: the number
                // of bags, which ends the last preset's zones.
                w.name("EOP", kNameSize);
                w.u16(0);
                w.u16(0);
                w.u16((uint16_t) font.presetBags.size());
                w.u32(0);
                w.u32(0);
                w.u32(0);
            });
            w.chunk("pbag", [&] { w.bags(font.presetBags, font.presetGenerators.size(), font.presetModulators.size()); });
            w.chunk("pmod", [&] { w.modulators(font.presetModulators); });
            w.chunk("pgen", [&] { w.generators(font.presetGenerators); });
            w.chunk("inst", [&] {
                for (const auto& instrumentHeader : font.instruments)
                {
                    w.name(instrumentHeader.name, kNameSize);
                    w.u16(instrumentHeader.firstBag);
                }
                // Closes the instrument table in the same way, with the number of instrument bags
                // as the end.
                w.name("EOI", kNameSize);
                w.u16((uint16_t) font.instrumentBags.size());
            });
            w.chunk("ibag", [&] {
                w.bags(font.instrumentBags, font.instrumentGenerators.size(), font.instrumentModulators.size());
            });
            w.chunk("imod", [&] { w.modulators(font.instrumentModulators); });
            w.chunk("igen", [&] { w.generators(font.instrumentGenerators); });
            w.chunk("shdr", [&] {
                // Real samples and the terminal share this writer, so both come out at the 46
                // bytes parseFont expects: a 20-byte name, five 32-bit fields, two single bytes
                // and two 16-bit fields.
                auto sampleHeader = [&](const SampleHeader& sample) {
                    w.name(sample.name, kNameSize);
                    w.u32(sample.start);
                    w.u32(sample.end);
                    w.u32(sample.loopStart);
                    w.u32(sample.loopEnd);
                    w.u32(sample.sampleRate);
                    out.writeByte((char) sample.originalPitch);
                    out.writeByte((char) sample.pitchCorrection);
                    w.u16(sample.sampleLink);
                    w.u16(sample.sampleType);
                };
                for (const auto& sample : font.samples)
                    sampleHeader(sample);
                // parseFont skips the last sample record, so without this one the last real sample
                // would be lost on reading. Fields not set here keep the defaults of SampleHeader.
                SampleHeader terminal;
                terminal.name = "EOS";
                terminal.sampleRate = 0;
                terminal.originalPitch = 0;
                terminal.sampleType = 0;
                sampleHeader(terminal);
            });
        });
    });
    return out.getMemoryBlock();
}

// The image is finished before the file is touched, so building it cannot leave a half-written
// font on disk.
bool writeFontFile(const FontFile& font, const juce::File& file, juce::String& error)
{
    const auto image = writeFont(font);
    if (! atomicfile::replaceBytes(file, image.getData(), image.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace sf2
