/*
 * Turns the song's header values and one melody part's notes into hex text and hashes that text
 * one character at a time, without storing it. The order of the add calls is part of the result,
 * so moving or adding a field changes every signature.
 */
#include "song/notes-signature.h"

#include <bit>
#include <cstdint>

namespace
{
constexpr uint32_t kSignatureModulus = 2147483647u;

// The hash is taken over the bytes written as text ("0a 00 00 00 ..."), little-endian.
class ByteText
{
public:
    void addWord(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
            addByte(static_cast<uint8_t>(word >> shift));
    }

    void addInt(int32_t value) { addWord(static_cast<uint32_t>(value)); }
    // Takes the bit pattern, so 0.0f and -0.0f hash differently.
    void addFloat(float value) { addWord(std::bit_cast<uint32_t>(value)); }

    uint32_t hash() const { return runningHash; }

private:
    void addByte(uint8_t byte)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        if (!first)
            addCharacter(' ');
        first = false;
        addCharacter(kDigits[byte >> 4]);
        addCharacter(kDigits[byte & 0x0f]);
    }

    // Unsigned arithmetic wraps at 32 bits; the text "0a" gives 48 * 31 + 97 = 1585.
    void addCharacter(char character) { runningHash = runningHash * 31u + static_cast<uint8_t>(character); }

    uint32_t runningHash = 0;
    bool first = true;
};
} // namespace

juce::String notesSignature(const Arrangement& song, int part)
{
    const auto& parts = song.parts(TrackId::Melody);
    if (part < 0 || part >= static_cast<int>(parts.size()))
        return {};

    ByteText text;
    text.addInt(song.seed);
    text.addInt(song.bars);
    text.addInt(song.ppq);
    text.addInt(song.bpm);
    for (const auto& note : parts[static_cast<size_t>(part)].notes)
    {
        text.addInt(note.start);
        text.addInt(note.dur);
        text.addInt(note.pitch);
        text.addInt(note.vel);
        text.addFloat(note.gain);
    }
    // The remainder fits in 31 bits, so the text has at most eight digits.
    return juce::String::toHexString(static_cast<juce::int64>(text.hash() % kSignatureModulus));
}
