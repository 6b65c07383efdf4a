/*
 * Finds the song in a fixed table that a typed text most likely means, and reads a tempo from it
 * or from the text itself. The text and each spelling of a song are normalised,
 * referenceAliasScore grades every pair, and the highest score decides. On a tie the earlier row
 * stays, so the order of the table is part of the behaviour. The table is constant and lives for
 * the whole run, so the pointers and the span handed out stay valid and are never freed.
 */
#include "style/reference-songs.h"

#include "common/rounding.h"
#include "genres/genre-vocabulary.h"

#include <array>

namespace
{
// Tempos are the ones a producer would set for the song's groove (half time where the
// record is felt that way); keys are given only where the record sits plainly in one.
constexpr std::array<ReferenceSong, 91> kReferenceSongs { {
    { "Blinding Lights|the weeknd blinding lights|blinding lights the weeknd", "pop", "hype", 171, 5, true, 1, 0.02f },
    { "Save Your Tears|the weeknd save your tears", "pop", "melancholic", 118, 0, false, 0, 0.03f },
    { "Starboy|the weeknd starboy|starboy the weeknd", "rnb", "dark", 93, -1, true, 1, 0.06f },
    { "Die For You|the weeknd die for you", "rnb", "romantic", 134, -1, true, 1, 0.08f },
    { "Shape of You|ed sheeran shape of you", "pop", "romantic", 96, 1, true, 1, 0.06f },
    { "Levitating|dua lipa levitating", "pop", "hype", 103, 11, true, 1, 0.05f },
    { "Don't Start Now|dont start now|dua lipa don t start now", "pop", "hype", 124, 11, true, 1, 0.02f },
    { "As It Was|harry styles as it was", "pop", "melancholic", 174, -1, false, 0, 0.02f },
    { "Watermelon Sugar|harry styles watermelon sugar", "pop", "hype", 95, -1, false, 0, 0.06f },
    { "Bad Guy|billie eilish bad guy", "pop", "dark", 135, 7, true, 1, 0.04f },
    { "Flowers|miley cyrus flowers", "pop", "hype", 118, -1, false, 0, 0.04f },
    { "Anti-Hero|anti hero taylor swift|taylor swift anti hero", "pop", "melancholic", 97, -1, false, 0, 0.04f },
    { "Espresso|sabrina carpenter espresso", "pop", "hype", 104, -1, false, 0, 0.06f },
    { "Stay|the kid laroi stay|justin bieber stay", "pop", "melancholic", 170, -1, false, 0, 0.02f },
    { "Someone Like You|adele someone like you", "pop", "melancholic", 67, 9, false, 0, 0.06f },
    { "Rolling in the Deep|adele rolling in the deep", "pop", "dark", 105, 0, true, 1, 0.04f },
    { "Thinking Out Loud|ed sheeran thinking out loud", "pop", "romantic", 79, -1, false, 0, 0.12f },
    { "Dancing On My Own|robyn dancing on my own", "pop", "melancholic", 117, -1, false, 0, 0.02f },
    { "Take On Me|a ha take on me|aha take on me", "pop", "hype", 169, 9, false, 0, 0.02f },
    { "Sunflower|post malone sunflower|swae lee sunflower", "pop", "romantic", 90, -1, false, 0, 0.08f },
    { "Circles|post malone circles", "pop", "melancholic", 120, -1, false, 0, 0.04f },
    { "Halo|beyonce halo", "pop", "romantic", 80, -1, false, 0, 0.06f },
    { "Hey Ya|outkast hey ya", "pop", "hype", 159, 7, false, 0, 0.04f },
    { "Sicko Mode|travis scott sicko mode", "trap", "hype", 155, -1, true, 1, 0.04f },
    { "Goosebumps|travis scott goosebumps", "trap", "dark", 130, -1, true, 1, 0.04f },
    { "Highest in the Room|travis scott highest in the room", "trap", "dark", 77, -1, true, 1, 0.06f },
    { "Mask Off|future mask off", "trap", "dark", 150, -1, true, 1, 0.04f },
    { "Life Is Good|future life is good|drake life is good", "trap", "dark", 142, -1, true, 1, 0.04f },
    { "XO Tour Llif3|xo tour life|lil uzi vert xo tour llif3", "trap", "dark", 155, -1, true, 1, 0.03f },
    { "Rockstar|post malone rockstar|rockstar 21 savage", "trap", "dark", 160, -1, true, 1, 0.03f },
    { "Bad and Boujee|migos bad and boujee", "trap", "hype", 127, -1, true, 1, 0.05f },
    { "Congratulations|post malone congratulations", "trap", "hype", 123, -1, false, 0, 0.05f },
    { "God's Plan|gods plan|drake god s plan", "trap", "hype", 77, -1, true, 1, 0.06f },
    { "Mo Bamba|sheck wes mo bamba", "trap", "hype", 146, -1, true, 1, 0.03f },
    { "Lucid Dreams|juice wrld lucid dreams", "trap", "melancholic", 84, -1, true, 1, 0.06f },
    { "The Box|roddy ricch the box", "trap", "hype", 117, -1, true, 1, 0.05f },
    { "Rich Flex|drake 21 savage rich flex", "trap", "dark", 153, -1, true, 1, 0.03f },
    { "A Lot|21 savage a lot", "trap", "dark", 145, -1, true, 1, 0.05f },
    { "Bank Account|21 savage bank account", "trap", "dark", 75, -1, true, 1, 0.06f },
    { "Super Gremlin|kodak black super gremlin", "trap", "dark", 146, -1, true, 1, 0.04f },
    { "Old Town Road|lil nas x old town road", "trap", "hype", 136, -1, true, 1, 0.04f },
    { "HUMBLE.|humble kendrick lamar|kendrick lamar humble", "hiphop", "hype", 150, -1, true, 1, 0.04f },
    { "DNA.|kendrick lamar dna", "hiphop", "hype", 140, -1, true, 1, 0.04f },
    { "Not Like Us|kendrick lamar not like us", "hiphop", "hype", 101, -1, true, 1, 0.06f },
    { "Alright|kendrick lamar alright", "hiphop", "hype", 110, -1, true, 2, 0.12f },
    { "Money Trees|kendrick lamar money trees", "hiphop", "melancholic", 72, -1, true, 2, 0.14f },
    { "First Class|jack harlow first class", "hiphop", "hype", 107, -1, false, 0, 0.08f },
    { "In Da Club|50 cent in da club|fifty cent in da club", "hiphop", "hype", 90, -1, true, 1, 0.1f },
    { "Lose Yourself|eminem lose yourself", "hiphop", "dark", 86, 2, true, 1, 0.04f },
    { "Still D.R.E.|still dre|dr dre still dre", "hiphop", "hype", 93, 9, true, 1, 0.1f },
    { "Nuthin' but a G Thang|nuthin but a g thang|dr dre g thang", "hiphop", "hype", 95, -1, true, 2, 0.16f },
    { "Gin and Juice|snoop dogg gin and juice", "hiphop", "hype", 95, -1, true, 2, 0.16f },
    { "Ms. Jackson|ms jackson|outkast ms jackson", "hiphop", "melancholic", 95, -1, true, 2, 0.14f },
    { "Juicy|notorious big juicy|biggie juicy", "boombap", "hype", 96, -1, false, 0, 0.22f },
    { "N.Y. State of Mind|ny state of mind|nas ny state of mind", "boombap", "dark", 84, -1, true, 1, 0.26f },
    { "Shook Ones Pt. II|shook ones|mobb deep shook ones", "boombap", "dark", 93, -1, true, 1, 0.24f },
    { "C.R.E.A.M.|cream wu tang clan|wu tang clan cream", "boombap", "dark", 90, -1, true, 1, 0.26f },
    { "Welcome to the Party|pop smoke welcome to the party", "drill", "dark", 142, -1, true, 3, 0.06f },
    { "Dior|pop smoke dior", "drill", "hype", 142, -1, true, 3, 0.06f },
    { "Doja|central cee doja", "drill", "hype", 142, -1, true, 3, 0.05f },
    { "Sprinter|dave central cee sprinter|central cee sprinter", "drill", "hype", 141, -1, true, 3, 0.05f },
    { "Body|russ millions body|tion wayne body", "drill", "hype", 142, -1, true, 3, 0.05f },
    { "Kill Bill|sza kill bill", "rnb", "dark", 89, -1, true, 2, 0.14f },
    { "Snooze|sza snooze", "rnb", "romantic", 143, -1, false, 0, 0.12f },
    { "Good Days|sza good days", "rnb", "melancholic", 121, -1, false, 0, 0.12f },
    { "Best Part|daniel caesar best part", "rnb", "romantic", 75, -1, false, 0, 0.18f },
    { "Adorn|miguel adorn", "rnb", "romantic", 97, -1, false, 0, 0.16f },
    { "Redbone|childish gambino redbone", "rnb", "romantic", 81, -1, true, 2, 0.16f },
    { "Leave the Door Open|silk sonic leave the door open", "rnb", "romantic", 74, -1, false, 0, 0.2f },
    { "Hotline Bling|drake hotline bling", "rnb", "romantic", 135, -1, true, 1, 0.08f },
    { "Crazy in Love|beyonce crazy in love", "rnb", "hype", 99, -1, false, 0, 0.1f },
    { "No Scrubs|tlc no scrubs", "rnb", "hype", 93, -1, true, 1, 0.16f },
    { "Location|khalid location", "rnb", "romantic", 80, -1, false, 0, 0.16f },
    { "Ain't No Sunshine|aint no sunshine|bill withers ain t no sunshine", "rnb", "melancholic", 78, 9, true, 1, 0.18f },
    { "Let's Stay Together|lets stay together|al green let s stay together", "rnb", "romantic", 102, -1, false, 0, 0.2f },
    { "One Dance|drake one dance", "afrobeats", "hype", 104, -1, true, 1, 0.08f },
    { "Essence|wizkid essence", "afrobeats", "romantic", 104, -1, false, 0, 0.1f },
    { "Calm Down|rema calm down", "afrobeats", "romantic", 107, -1, false, 0, 0.08f },
    { "Last Last|burna boy last last", "afrobeats", "melancholic", 100, -1, false, 0, 0.08f },
    { "Water|tyla water", "amapiano", "romantic", 117, -1, true, 2, 0.06f },
    { "Despacito|luis fonsi despacito", "reggaeton", "romantic", 89, 11, true, 1, 0.03f },
    { "Gasolina|daddy yankee gasolina", "reggaeton", "hype", 96, -1, true, 1, 0.03f },
    { "Temperature|sean paul temperature", "dancehall", "hype", 126, -1, true, 1, 0.03f },
    { "Uptown Funk|bruno mars uptown funk|mark ronson uptown funk", "funk", "hype", 115, 2, true, 2, 0.14f },
    { "Get Lucky|daft punk get lucky", "funk", "hype", 116, -1, true, 2, 0.12f },
    { "Billie Jean|michael jackson billie jean", "funk", "dark", 117, 6, true, 1, 0.06f },
    { "Superstition|stevie wonder superstition", "funk", "hype", 100, 3, true, 2, 0.18f },
    { "Levels|avicii levels", "edm", "hype", 126, -1, false, 0, 0.0f },
    { "One More Time|daft punk one more time", "house", "hype", 123, -1, false, 0, 0.02f },
    { "Gold Dust|dj fresh gold dust", "dnb", "hype", 174, -1, true, 1, 0.04f },
    { "Take Five|dave brubeck take five", "jazz", "melancholic", 172, 3, true, 2, 0.4f },
} };

constexpr int kShortestQuery = 3;
// Containment counts only from this length, in either direction. The four-letter spelling "stay"
// therefore does not claim "stay with me tonight", though typing "stay" alone still matches
// exactly.
constexpr int kLongPhrase = 6;
// Shorter words such as "in", "me" or "a" are ignored when words are compared one by one, as they
// would fit almost any text.
constexpr int kShortestCountedWord = 3;
constexpr int kLeastCountedWords = 2;
// The scores form bands, and a length is added inside each band. The narrowest gap is 100, and the
// table's spellings are far shorter than that, so a long weak match cannot overtake a stronger
// kind.
constexpr int kExactScore = 1000;
constexpr int kAliasInQueryScore = 600;
constexpr int kAllWordsScore = 400;
constexpr int kQueryInAliasScore = 300;
// The lowest score above zero is 300 + 6 = 306, so with the present bands this threshold turns
// away only texts that matched nothing.
constexpr int kLeastAcceptedScore = 300;
constexpr int kLowestBpm = 60;
constexpr int kHighestBpm = 200;

// The emptiness test is needed because containsOnly is true for an empty string.
bool isAllDigits(const juce::String& word)
{
    return word.isNotEmpty() && word.containsOnly("0123456789");
}
} // namespace

// Both arguments must already be normalised, since the comparison is literal. The tests run from
// the strictest to the loosest and the first that fits sets the score; 0 means no match.
int referenceAliasScore(const juce::String& alias, const juce::String& query)
{
    if (alias == query)
        return kExactScore + alias.length();
    // Adding the alias length favours the fuller spelling: "billie jean remix" contains "billie
    // jean" and scores 600 + 11 = 611, and a longer contained spelling would score more.
    if (alias.length() >= kLongPhrase && query.contains(alias))
        return kAliasInQueryScore + alias.length();
    // The query's length is added here, so all spellings containing it score the same and table
    // order decides. "billie" gives 306 for spellings in two different rows, and the earlier row
    // wins.
    if (query.length() >= kLongPhrase && alias.contains(query))
        return kQueryInAliasScore + query.length();

    // Last resort: the words may come in any order with others between them. "plan gods version"
    // contains both words of "gods plan" and scores 400 + 9 = 409.
    int countedWords = 0;
    for (const auto& word : juce::StringArray::fromTokens(alias, " ", ""))
    {
        if (word.length() < kShortestCountedWord)
            continue;
        // One missing word rejects the spelling. The test looks for the letters anywhere, so
        // "plan" is also found inside "planet".
        if (!query.contains(word))
            return 0;
        ++countedWords;
    }
    // A single counted word is too weak a sign. "a lot" has just one, since "a" is skipped, so "a
    // lot of love" scores 0 against it.
    return countedWords >= kLeastCountedWords ? kAllWordsScore + alias.length() : 0;
}

std::span<const ReferenceSong> referenceSongs()
{
    return kReferenceSongs;
}

// Returns a pointer into the table, or null when the normalised text has fewer than three
// characters or no spelling scores. Every row is scored even after an exact match, because a
// longer spelling may still score higher.
const ReferenceSong* findReferenceSong(const juce::String& text)
{
    const juce::String query = normaliseSongQuery(text);
    if (query.length() < kShortestQuery)
        return nullptr;

    const ReferenceSong* best = nullptr;
    int bestScore = 0;
    for (const auto& song : kReferenceSongs)
    {
        for (const auto& spelling : juce::StringArray::fromTokens(song.aliases, "|", ""))
        {
            // Spellings are normalised on each call, so the table can hold them as displayed, such
            // as "HUMBLE.", and still match plain typing.
            const juce::String alias = normaliseSongQuery(spelling);
            if (alias.isEmpty())
                continue;
            const int score = referenceAliasScore(alias, query);
            // Strictly greater, so an equal score further down does not displace the earlier song.
            if (score > bestScore)
            {
                bestScore = score;
                best = &song;
            }
        }
    }
    return bestScore >= kLeastAcceptedScore ? best : nullptr;
}

// The first spelling doubles as the display title, so a row's aliases must begin with the properly
// written name. A row with a single spelling has no bar, and its whole text is returned.
juce::String referenceSongTitle(const ReferenceSong& song)
{
    return juce::String(song.aliases).upToFirstOccurrenceOf("|", false, false);
}

// A song from the table takes precedence over a typed number: "blinding lights 120" gives the
// table's 171, not 120. The result is 0 when neither source yields a tempo, which callers can test
// for because a real tempo is never that low.
int localSongBpm(const juce::String& text)
{
    if (const ReferenceSong* song = findReferenceSong(text))
        return rounding::toIntHalfEven(song->bpm);

    // The first number inside the range wins, and others are passed over: in "top 40 mix 128" the
    // 40 is below 60, so 128 is returned.
    for (const auto& word : juce::StringArray::fromTokens(normaliseSongQuery(text), " ", ""))
    {
        if (!isAllDigits(word))
            continue;
        // Longer digit runs are far outside the tempo range; skipping them avoids overflow.
        if (word.trimCharactersAtStart("0").length() > 3)
            continue;
        // At most three digits remain after any leading zeros, so "0128" reads as 128 and "000" as
        // 0, which the range test below rejects. Both ends of the range are accepted.
        const int value = word.getIntValue();
        if (value >= kLowestBpm && value <= kHighestBpm)
            return value;
    }
    return 0;
}
