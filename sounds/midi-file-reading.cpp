#include "sounds/midi-file-reading.h"

#include "common/folder-listing.h"
#include "common/regular-file.h"
#include "common/text-decoding.h"

namespace
{
constexpr int kTimeSignatureMetaType = 0x58;
constexpr juce::uint8 kFourBeats = 4;
constexpr juce::uint8 kQuarterNoteExponent = 2;
} // namespace

juce::Array<juce::File> midiFilesBelow(const juce::File& folder)
{
    juce::Array<juce::File> files = folderlisting::filesBelow(folder, { ".mid", ".midi" });
    folderlisting::sortByFullPath(files);
    return files;
}

bool readTickMidiFile(const juce::File& file, juce::MidiFile& out, juce::int64 maxBytes)
{
    // A pipe or device named like a MIDI file would block the read or never end.
    const auto bytes = regularfile::readBytes(file, maxBytes);
    if (!bytes)
        return false;
    juce::MemoryInputStream stream(*bytes, false);
    if (!out.readFrom(stream, false))
        return false;
    return out.getTimeFormat() > 0;
}

juce::String metaEventText(const juce::MidiMessage& message)
{
    if (!message.isMetaEvent())
        return {};
    return textdecoding::decode(message.getMetaEventData(), static_cast<size_t>(juce::jmax(0, message.getMetaEventLength())));
}

bool isOtherThanFourFour(const juce::MidiMessage& message)
{
    if (!message.isMetaEvent() || message.getMetaEventType() != kTimeSignatureMetaType)
        return false;
    // Read the raw bytes: the denominator is a power-of-two exponent that a broken file may set to anything.
    const auto* data = message.getMetaEventData();
    return message.getMetaEventLength() < 2 || data[0] != kFourBeats || data[1] != kQuarterNoteExponent;
}
