/*
 * Keeps a tally of the user's songs in an XML file and turns it into a taste. Learning a song
 * counts its words, adds its clamped axis values to running sums, casts one minor or major vote
 * and saves the whole store. Deriving the taste divides the sums by the number of samples and
 * picks the most counted words, which then fill genre or emotion texts left empty. Loading holds
 * the sums to what that many songs could have added, so the song count has to be read before them.
 */
#include "style/user-prefs.h"

#include "common/atomic-text-file.h"
#include "common/guarded-xml.h"
#include "common/paths.h"
#include "common/regular-file.h"
#include "song/arrangement.h"

#include <array>

namespace
{
constexpr const char* kRootTag = "VeltorUserPrefs";
constexpr const char* kItemTag = "Item";
constexpr const char* kWordAttribute = "k";
constexpr const char* kCountAttribute = "v";
constexpr int kFileVersion = 1;
constexpr int kMaximumWordLength = 32;
constexpr int kMinimumReferenceLength = 3;
constexpr int kXmlLineWrap = 60;

using WordCounts = std::map<juce::String, int>;

// Ties a list's XML tag to its map in UserPrefs. Loading and saving walk the same table, so a new
// list needs one row here and is then handled in both directions.
struct WordList
{
    const char* tag;
    WordCounts UserPrefs::*counts;
};

constexpr std::array<WordList, 4> kWordLists { {
    { "Genres", &UserPrefs::genres },
    { "Emotions", &UserPrefs::emotions },
    { "Families", &UserPrefs::families },
    { "References", &UserPrefs::references },
} };

// Each song adds a value between these bounds to a sum (see learnUserPrefs), so a sum read
// from the file is held between samples times each bound: the means then stay meaningful.
struct SumAttribute
{
    const char* name;
    float UserPrefs::*sum;
    double smallestPerSong;
    double largestPerSong;
};

constexpr std::array<SumAttribute, 6> kSumAttributes { {
    { "sumEnergy", &UserPrefs::sumEnergy, 0.0, 1.0 },
    { "sumDarkness", &UserPrefs::sumDarkness, 0.0, 1.0 },
    { "sumDensity", &UserPrefs::sumDensity, 0.0, 1.0 },
    { "sumSwing", &UserPrefs::sumSwing, 0.0, 0.5 },
    { "sumLeap", &UserPrefs::sumLeap, 0.0, 1.0 },
    { "sumBpm", &UserPrefs::sumBpm, 60.0, 200.0 },
} };

// Counts far beyond any number of songs a person makes, with room left to count on.
constexpr int kLargestStoredCount = 1000000000;
constexpr juce::int64 kLargestPrefsFileBytes = 1024 * 1024;

// Keeps the trimmed text before the first separator. Text without the separator comes back as it
// was, and text that starts with it becomes empty.
juce::String cutBefore(juce::String text, const char* separator)
{
    const int at = text.indexOf(separator);
    return at >= 0 ? text.substring(0, at).trim() : text;
}

// The key under which a text is counted, so that variants of one genre share a count: "
// Drill/Trap, hard" is cut at the comma to "drill/trap", then at the slash to "drill". The length
// cap comes last and applies to what is left.
juce::String countedForm(const juce::String& text)
{
    auto word = text.trim().toLowerCase();
    word = cutBefore(word, ",");
    word = cutBefore(word, "/");
    return word.substring(0, kMaximumWordLength);
}

// Adds one to the word's count and keeps the map within kMaximumPrefsWords. Text that folds to
// nothing is not counted.
void countWord(WordCounts& counts, const juce::String& text)
{
    const auto word = countedForm(text);
    if (word.isNotEmpty())
        ++counts[word];

    // Runs after the new word is in, so a newcomer with count 1 is itself dropped when the 48
    // others all have 2 or more. It is a loop because loadUserPrefs sets no limit on the words it
    // reads, so more than one may have to go.
    while (static_cast<int>(counts.size()) > kMaximumPrefsWords)
    {
        // The map is in key order, so the first smallest count is the first among equals.
        auto smallest = counts.begin();
        for (auto entry = counts.begin(); entry != counts.end(); ++entry)
            if (entry->second < smallest->second)
                smallest = entry;
        counts.erase(smallest);
    }
}

// The strict comparison keeps the first word in key order on a tie: "drill" 3 and "trap" 3 give
// "drill".
juce::String mostCounted(const WordCounts& counts, const juce::String& fallback)
{
    if (counts.empty())
        return fallback;
    auto best = counts.begin();
    for (auto entry = counts.begin(); entry != counts.end(); ++entry)
        if (entry->second > best->second)
            best = entry;
    return best->first;
}

int storedCount(const juce::XmlElement& element, const char* name)
{
    return guardedxml::wholeNumberAttribute(element, name, 0, kLargestStoredCount, 0);
}
} // namespace

juce::File userPrefsPath()
{
    const auto folder = paths::studioDocumentsFolder();
    folder.createDirectory();
    return folder.getChildFile(kUserPrefsFileName);
}

// Each early return hands back the default store, so a file that is refused leaves no half-read
// values behind.
UserPrefs loadUserPrefs(const juce::File& file)
{
    UserPrefs prefs;
    const auto read = regularfile::readText(file, kLargestPrefsFileBytes);
    if (!read)
        return prefs;
    const auto& text = *read;
    const auto xml = guardedxml::parse(text);
    if (xml == nullptr || !xml->hasTagName(kRootTag))
        return prefs;
    // The parser accepts a file cut short inside the root's start tag or among its children,
    // so the root must visibly end as well.
    const auto ending = text.trimEnd();
    // A self-closing root is accepted only without children, because "/>" at the end could
    // otherwise belong to the last Item of a file that was cut short.
    const bool complete = ending.endsWith("</" + juce::String(kRootTag) + ">")
                          || (xml->getNumChildElements() == 0 && ending.endsWith("/>"));
    if (!complete)
        return prefs;

    prefs.samples = storedCount(*xml, "samples");
    prefs.minorVotes = storedCount(*xml, "minorVotes");
    prefs.majorVotes = storedCount(*xml, "majorVotes");
    // The limits are computed as double: the largest count times 200 bpm is 200000000000, which
    // does not fit an int. Ten songs give sumBpm the limits 600 and 2000.
    const double songs = prefs.samples;
    for (const auto& attribute : kSumAttributes)
    {
        const double smallest = songs * attribute.smallestPerSong;
        const double largest = songs * attribute.largestPerSong;
        prefs.*attribute.sum = static_cast<float>(guardedxml::numberAttribute(*xml, attribute.name, smallest, largest, smallest));
    }

    // A missing list leaves its map empty, and a word listed twice keeps the later count. Words
    // are taken as stored, without countedForm, so a hand-edited spelling stays a key of its own.
    for (const auto& list : kWordLists)
    {
        const auto* listElement = xml->getChildByName(list.tag);
        if (listElement == nullptr)
            continue;
        for (const auto* item : listElement->getChildWithTagNameIterator(kItemTag))
        {
            const auto word = item->getStringAttribute(kWordAttribute);
            const int count = storedCount(*item, kCountAttribute);
            if (word.isNotEmpty() && count > 0)
                (prefs.*list.counts)[word] = count;
        }
    }
    return prefs;
}

std::unique_ptr<juce::XmlElement> userPrefsToXml(const UserPrefs& prefs)
{
    auto root = std::make_unique<juce::XmlElement>(kRootTag);
    root->setAttribute("version", kFileVersion);
    root->setAttribute("samples", prefs.samples);
    for (const auto& attribute : kSumAttributes)
        root->setAttribute(attribute.name, static_cast<double>(prefs.*attribute.sum));
    root->setAttribute("minorVotes", prefs.minorVotes);
    root->setAttribute("majorVotes", prefs.majorVotes);

    for (const auto& list : kWordLists)
    {
        auto* listElement = root->createNewChildElement(list.tag);
        for (const auto& [word, count] : prefs.*list.counts)
        {
            auto* item = listElement->createNewChildElement(kItemTag);
            item->setAttribute(kWordAttribute, word);
            item->setAttribute(kCountAttribute, count);
        }
    }
    return root;
}

bool saveUserPrefs(const UserPrefs& prefs, const juce::File& file)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = kXmlLineWrap;
    format.newLineChars = "\r\n";
    return atomicfile::replaceText(file, userPrefsToXml(prefs)->toString(format));
}

void learnUserPrefs(UserPrefs& prefs, const juce::String& genre, const juce::String& emotion,
                    const juce::String& reference, const Arrangement& song, float energy, float darkness,
                    float density, float swing, float leap, const juce::File& file)
{
    countWord(prefs.genres, genre);
    countWord(prefs.emotions, emotion);
    // The family the song was arranged in counts first; the genre text stands in when the song
    // names none.
    countWord(prefs.families, song.family.isNotEmpty() ? song.family : genre);
    // Very short references are left out: "ab" with spaces around it has length 2 and is not
    // counted.
    if (reference.trim().length() >= kMinimumReferenceLength)
        countWord(prefs.references, reference);

    // These limits must agree with those in kSumAttributes. If a range were widened only here, a
    // sum could pass the largest value loadUserPrefs allows for its number of songs.
    prefs.sumEnergy += juce::jlimit(0.0f, 1.0f, energy);
    prefs.sumDarkness += juce::jlimit(0.0f, 1.0f, darkness);
    prefs.sumDensity += juce::jlimit(0.0f, 1.0f, density);
    prefs.sumSwing += juce::jlimit(0.0f, 0.5f, swing);
    prefs.sumLeap += juce::jlimit(0.0f, 1.0f, leap);
    prefs.sumBpm += static_cast<float>(juce::jlimit(60, 200, static_cast<int>(song.bpm)));

    // One vote per song, so the two vote counts together grow in step with samples.
    if (song.isMinor)
        ++prefs.minorVotes;
    else
        ++prefs.majorVotes;
    ++prefs.samples;

    saveUserPrefs(prefs, file);
}

UserTaste deriveUserTaste(const UserPrefs& prefs)
{
    UserTaste taste;
    taste.samples = prefs.samples;
    // Leaves before the divisions below, which would otherwise divide by zero.
    if (prefs.samples <= 0)
        return taste;

    const float count = static_cast<float>(prefs.samples);
    taste.energy = prefs.sumEnergy / count;
    taste.darkness = prefs.sumDarkness / count;
    taste.density = prefs.sumDensity / count;
    taste.swing = prefs.sumSwing / count;
    taste.leap = prefs.sumLeap / count;
    taste.bpm = prefs.sumBpm / count;
    // A tie counts as minor, so 2 votes against 2 prefer minor.
    taste.prefersMinor = prefs.minorVotes >= prefs.majorVotes;
    // The family has to be found before the genre, which falls back to it when no genre was
    // counted.
    taste.family = mostCounted(prefs.families, "trap");
    taste.genre = mostCounted(prefs.genres, taste.family);
    taste.emotion = mostCounted(prefs.emotions, "dark");
    // Three songs with an energy sum of 2.1 and a darkness sum of 1.5 read "e0.70  d0.50  n3".
    taste.summary = "prefs: " + taste.genre + "/" + taste.emotion + "  e" + juce::String(taste.energy, 2)
                    + "  d" + juce::String(taste.darkness, 2) + "  n" + juce::String(taste.samples);
    return taste;
}

// Text made of spaces counts as empty and is replaced; other text stays untouched. The favourites
// come in their folded form, lower-cased and cut at the first comma or slash.
void fillFromUserTaste(const UserPrefs& prefs, juce::String& genre, juce::String& emotion)
{
    const auto taste = deriveUserTaste(prefs);
    if (taste.samples <= 0)
        return;
    if (genre.trim().isEmpty())
        genre = taste.genre;
    if (emotion.trim().isEmpty())
        emotion = taste.emotion;
}
