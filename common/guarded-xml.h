#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The one way the studio and the instrument service read XML. The framework's parser
// recurses once per nesting level, never returns from a processing instruction ("<??>")
// followed by text inside an element, and expands entities of a document type declaration
// without bound. The text is checked before the parser sees it: nesting is bounded, and
// processing instructions (other than the leading XML declaration) and declarations are
// refused; none of them occurs in a file the studio or the framework writes. The attribute
// values and texts of the result hold only valid characters.
namespace guardedxml
{
/** Elements nested deeper than this are refused. */
inline constexpr int kMaximumNestingDepth = 64;

/** The size cap for XML files that names none of its own. */
inline constexpr juce::int64 kMaximumFileBytes = 16 * 1024 * 1024;

/** Empty when the parser may safely see the text; otherwise why it may not, in one line. */
juce::String findUnsafeText(const juce::String& text);

/** The document element, or nothing when the text is unsafe or not well-formed XML; the
    reason goes to error when it is given. */
std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::String* error = nullptr);

/** Reads the file (a regular file of at most maxBytes, see regularfile::readText) and parses it. */
std::unique_ptr<juce::XmlElement> readFile(const juce::File& file, juce::int64 maxBytes = kMaximumFileBytes,
                                           juce::String* error = nullptr);

/** The attribute as a number clamped into [low, high]; the fallback when it is missing, not a
    number, NaN or infinite. */
double numberAttribute(const juce::XmlElement& element, juce::StringRef name, double low, double high,
                       double fallback);

/** The attribute as a whole number (cut toward zero) clamped into [low, high]; the fallback
    when it is missing or not a finite number. */
int wholeNumberAttribute(const juce::XmlElement& element, juce::StringRef name, int low, int high, int fallback);
} // namespace guardedxml
