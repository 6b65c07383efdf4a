#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The one way lines reach the studio's log files: each call creates the folder when
// missing, opens the file for appending, writes "<epoch ms> | <text>" ending in CR LF,
// and closes it again, without waiting for the disk (inside a LineBatch, once for all of
// the batch's lines). A file that cannot be opened, or a
// path that holds no regular file, drops the line. Event texts carry
// user text (genres, references), so their control characters become spaces: one call
// is always exactly one line.
namespace trace
{
/** Appends one event line to the file, ending in CR LF. */
void appendLine(const juce::File& file, const juce::String& eventText);

/**
    While one lives on a thread, that thread's appendLine calls keep their lines (stamped
    when appended) and the outermost batch writes them as it ends: each file gets its lines in
    order with one open and one write, instead of one per line. A composition makes a handful
    of lines, so it holds them for the length of one call and loses none when the program
    quits after it. Lines another thread appends to the same file meanwhile land before the
    batch's, so across threads a file's stamps can step back by up to one composition.
*/
class LineBatch
{
public:
    LineBatch();
    ~LineBatch();

    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

private:
    struct PendingFile
    {
        juce::File file;
        juce::String lines;
    };

    friend void appendLine(const juce::File&, const juce::String&);
    void keep(const juce::File& file, const juce::String& line);

    LineBatch* outer = nullptr;
    std::vector<PendingFile> pending;
};

/** The line appendLine writes, for the given time stamp: stamp, " | ", cleaned text, "\n". */
juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText);

/** The text with every control character (CR, LF, tab, C1 codes, line separators) replaced by a space. */
juce::String withoutControlCharacters(const juce::String& text);

/** Prints the event text and a newline to standard output (no time stamp). */
void printEvent(const juce::String& eventText);
} // namespace trace
