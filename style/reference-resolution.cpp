/*
 * Works out which song or artist a typed text means, trying local readings before the web.
 * resolveReference splits the text at a separator, then compares it with chart titles and the
 * local song table, and passes artist names and other single words to resolveArtistReference. That
 * lookup goes through the artist cache file, the charts, the genre files and, if allowed, the web,
 * and stops at the first hit. Comparisons use normalised text, while records keep the typed or
 * stored spelling. A song found beyond the cache is written back under the normalised query, so
 * the next lookup of that artist ends at the first step.
 */
#include "style/reference-resolution.h"

#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/paths.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "online/artist-lookups.h"
#include "online/chart-store.h"
#include "style/reference-songs.h"

#include <array>
#include <span>

namespace
{
// Source words of a resolved reference.
constexpr const char* kPassthrough = "passthrough";
constexpr const char* kUsCharts = "us_charts";
// Marks both a typed title for which a local tempo was found and an artist found in
// kSignatureSongs.
constexpr const char* kFingerprint = "fingerprint";
// Also given to songs from the genres' top-song files. A song first found elsewhere is reported
// with this word on later lookups, whatever source was stored with it.
constexpr const char* kCache = "cache";
constexpr const char* kBillboard = "billboard";
constexpr const char* kApple = "apple";
constexpr const char* kDeezer = "deezer";

constexpr int kMinimumTextLength = 2;
constexpr int kMinimumTitleQueryLength = 3;
constexpr int kMinimumSongTitleLength = 6;
// Shorter artist names must stand as whole words in a credit; from this length on they may sit
// inside a longer word.
constexpr int kMinimumLooseMatchLength = 4;
constexpr int kMinimumPartialTitleLength = 5;
// The gap to the partial score exceeds any ordinary title length, so adding the length ranks
// titles within a band without lifting a partial match above an exact one.
constexpr int kExactTitleScore = 1000;
constexpr int kPartialTitleScore = 700;
constexpr int kFirstCommaPosition = 3;
constexpr int kRankOffset = 1001;
constexpr int kUsRankBonus = 1000;
constexpr int kNoRank = 9999;

// Tried in this order, so "Day by Day - Duo" splits at the dash and not at "by". The surrounding
// spaces keep hyphenated words whole. The search is case-sensitive, hence two spellings of "by".
constexpr std::array<const char*, 5> kSeparators { " - ", " \xe2\x80\x93 ", " \xe2\x80\x94 ", " by ", " BY " };

struct SignatureSong
{
    const char* artist; // normalised
    const char* title;  // as displayed
};

// The built-in artist knowledge. These lists name real artists and songs; the studio ships them
// empty, so an artist is known only through the charts, the caches and the top-song files.
constexpr std::array<const char*, 0> kKnownArtists {};
constexpr std::array<SignatureSong, 0> kSignatureSongs {};
constexpr std::array<const char*, 0> kOneWordHitTitles {};

// juce::String expects plain ASCII from a bare char pointer, so the separators with multi-byte
// characters have to be wrapped as UTF-8 first.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// Both texts must be normalised already. "ann" matches "ann lee" but not "joanna", because three
// letters only count as a whole word; "anna" has four and does match "joanna".
bool artistMatches(const juce::String& credit, const juce::String& query)
{
    return credit == query || credit.startsWith(query + " ") || credit.contains(" " + query + " ")
           || credit.endsWith(" " + query)
           || (query.length() >= kMinimumLooseMatchLength && credit.contains(query));
}

// The fallback record: title and artist stay empty and verified stays false, so only the display
// text carries what was typed.
ResolvedReference passthroughRecord(const juce::String& query)
{
    ResolvedReference record;
    record.query = query;
    record.display = query;
    record.source = kPassthrough;
    record.hasDisplay = query.isNotEmpty();
    return record;
}

ResolvedReference titleOnlyRecord(const juce::String& query, const char* source)
{
    auto record = passthroughRecord(query);
    record.title = query;
    record.display = query;
    record.source = source;
    record.hasDisplay = true;
    return record;
}

// Stricter than the other separators, since a comma also occurs inside names and lists: the left
// side must read as a song title. "Slow River, Duo" splits, while "Bread, Milk" does not because
// "bread" is a single word. A text without a comma gives -1 and fails the position test.
bool splitAtComma(const juce::String& query, juce::String& left, juce::String& right)
{
    const int comma = query.indexOfChar(',');
    if (comma < kFirstCommaPosition)
        return false;
    left = query.substring(0, comma).trim();
    right = query.substring(comma + 1).trim();
    return right.length() >= kMinimumTextLength && isSongLikeTitle(normaliseSongQuery(left));
}

// Scores each hit against the normalised text and keeps the highest; on a tie the earlier hit
// stays. For "slow river remix", a hit titled "slow river" scores 700 + 10 = 710, whereas typing
// just "slow river" scores 1010. Title and artist are left untouched when nothing matches.
bool matchChartTitle(const juce::String& n, juce::String& title, juce::String& artist, ChartStore& store)
{
    bool matched = false;
    int bestScore = 0;
    for (const auto& hit : store.copyHits())
    {
        const auto hitTitle = normaliseSongQuery(hit.title);
        const auto titleAndArtist = normaliseSongQuery(hit.title + " " + hit.artist);
        int score = 0;
        if (hitTitle == n || titleAndArtist == n)
            score = kExactTitleScore + hitTitle.length();
        else if (hitTitle.length() >= kMinimumPartialTitleLength && (n.contains(hitTitle) || hitTitle.contains(n)))
            score = kPartialTitleScore + juce::jmin(n.length(), hitTitle.length());
        if (score > bestScore)
        {
            bestScore = score;
            title = hit.title;
            artist = hit.artist;
            matched = true;
        }
    }

    // The number one is compared last and without a score, so when it fits it replaces the hit
    // chosen above.
    const auto numberOne = store.usNumberOne();
    if (numberOne.ok)
    {
        const auto t = normaliseSongQuery(numberOne.title);
        if (t == n || (t.length() >= kMinimumPartialTitleLength && n.contains(t)))
        {
            title = numberOne.title;
            artist = numberOne.artist;
            matched = true;
        }
    }
    return matched;
}

// The key has to be the normalised query, because findCachedArtistSong looks entries up by that
// form. Songs found this way count as verified.
ResolvedReference foundArtistSong(const juce::String& query, const juce::String& key, const juce::String& title,
                                  const juce::String& artist, const char* source)
{
    storeArtistTopSong(key, title, artist, source);
    return makeResolvedReference(query, title, artist, source, true);
}

// A missing file, unreadable content, an absent key, an entry that is not an object and an empty
// title all count as a miss, which sends the caller on to the charts. An empty artist is still a
// hit; the caller then fills in the typed name.
bool findCachedArtistSong(const juce::String& n, juce::String& title, juce::String& artist)
{
    const auto file = artistTopSongsFile();
    if (!file.existsAsFile())
        return false;
    const auto parsed = guardedjson::readFile(file);
    const auto* entries = parsed.getDynamicObject();
    if (entries == nullptr || !entries->hasProperty(n))
        return false;
    const auto& entry = entries->getProperty(n);
    if (!entry.isObject())
        return false;
    title = entry["title"].isString() ? entry["title"].toString() : juce::String();
    artist = entry["artist"].isString() ? entry["artist"].toString() : juce::String();
    return title.isNotEmpty();
}

bool findChartArtistSong(const juce::String& n, ChartHit& match, const char*& source, ChartStore& store)
{
    // Held until the function returns, because hits refers to the store's own list. The lock is
    // re-entrant, so store calls further down may take it again on this thread.
    const juce::ScopedLock lock(store.dataLock());
    const auto& hits = store.hitsWhileLocked();

    int bestScore = 0;
    int bestRank = kNoRank;
    bool matched = false;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& hit = hits[i];
        const int score = artistCreditScore(n, normaliseSongQuery(hit.artist));
        if (score <= 0)
            continue;
        // Lower is better and only decides between equal credit scores. A US hit at index 4 gets 4
        // + 1001 - 1000 = 5, while a hit from another region at index 0 gets 1001, so the US one
        // wins.
        const int rank = static_cast<int>(i) + kRankOffset - (hit.region == "US" ? kUsRankBonus : 0);
        if (score > bestScore || (score == bestScore && rank < bestRank))
        {
            bestScore = score;
            bestRank = rank;
            match = hit;
            matched = true;
        }
    }

    if (matched)
    {
        // The Hot 100 genre is tested before the region, since such a hit would otherwise be
        // labelled by its region. A "global" region then overrides either choice.
        source = match.genre == kBillboardHot100Genre ? kBillboard : match.region == "US" ? kUsCharts : kApple;
        if (match.region == "global")
            source = kDeezer;
        return true;
    }

    // Reached only when no stored hit credits the artist. Just the title and artist of match are
    // filled in here.
    const auto numberOne = store.usNumberOne();
    if (numberOne.ok && artistCreditScore(n, normaliseSongQuery(numberOne.artist)) > 0)
    {
        match.title = numberOne.title;
        match.artist = numberOne.artist;
        source = kBillboard;
        return true;
    }
    return false;
}

// Takes the first song whose credit fits, in GenreTable order and then in file order, without
// scoring. Missing or malformed files are skipped, so one bad genre file does not end the search.
bool findGenreTopSong(const juce::String& n, juce::String& title, juce::String& artist)
{
    for (const auto& genre : GenreTable)
    {
        const auto file = genreFolder(genre.id).getChildFile(kTopSongsFileName);
        if (!file.existsAsFile())
            continue;
        const auto parsed = guardedjson::readFile(file);
        // songs points into parsed, so parsed has to stay alive for the whole loop.
        const auto* songs = parsed.isObject() ? parsed["songs"].getArray() : nullptr;
        if (songs == nullptr)
            continue;
        for (const auto& song : *songs)
        {
            const auto songTitle = song["title"].isString() ? song["title"].toString() : juce::String();
            const auto songArtist = song["artist"].isString() ? song["artist"].toString() : juce::String();
            const auto credit = normaliseSongQuery(songArtist);
            if (songTitle.isNotEmpty() && credit.isNotEmpty() && artistMatches(credit, n))
            {
                title = songTitle;
                artist = songArtist;
                return true;
            }
        }
    }
    return false;
}
} // namespace

ResolvedReference makeResolvedReference(const juce::String& query, const juce::String& title,
                                        const juce::String& artist, const juce::String& source, bool verified)
{
    ResolvedReference record;
    record.query = query.trim();
    record.title = title.trim();
    record.artist = artist.trim();
    record.source = source;
    record.verified = verified;
    // An artist without a title is not displayed by itself; the typed query is shown instead.
    // hasDisplay is therefore false only when both title and query are empty.
    if (record.title.isEmpty())
        record.display = record.query;
    else if (record.artist.isEmpty())
        record.display = record.title;
    else
        record.display = record.title + " - " + record.artist;
    record.hasDisplay = record.display.isNotEmpty();
    return record;
}

bool splitReferenceAt(const juce::String& text, const juce::String& separator, juce::String& left,
                      juce::String& right)
{
    const int at = text.indexOf(separator);
    // Covers both a missing separator, which gives -1, and one at the very start. Past this point
    // left and right are overwritten even if the result is false, so callers may read them only on
    // true.
    if (at <= 0)
        return false;
    left = text.substring(0, at).trim();
    right = text.substring(at + separator.length()).trim();
    return left.length() >= kMinimumTextLength && right.length() >= kMinimumTextLength;
}

// The length includes spaces: "up now" has six characters and passes, "go on" has five and does
// not. While kOneWordHitTitles is empty, a single word never passes, and resolveReference treats
// it as an artist.
bool isSongLikeTitle(const juce::String& normalised)
{
    if (normalised.containsChar(' ') && normalised.length() >= kMinimumSongTitleLength)
        return true;
    for (const char* title : kOneWordHitTitles)
        if (normalised == title)
            return true;
    return false;
}

bool isChartArtist(const juce::String& n, ChartStore& store)
{
    if (n.length() < kMinimumTextLength)
        return false;
    for (const auto& hit : store.copyHits())
        if (artistMatches(normaliseSongQuery(hit.artist), n))
            return true;

    // The number one is matched differently from the hits: a name of two or three characters must
    // equal the whole credit, and a longer one may appear anywhere in it.
    const auto numberOne = store.usNumberOne();
    if (!numberOne.ok)
        return false;
    const auto artist = normaliseSongQuery(numberOne.artist);
    return artist == n || (n.length() >= kMinimumLooseMatchLength && artist.contains(n));
}

bool isKnownArtist(const juce::String& n, ChartStore& store)
{
    if (n.length() >= kMinimumTextLength)
        for (const char* name : kKnownArtists)
            if (n == name)
                return true;
    return isChartArtist(n, store);
}

juce::File artistTopSongsFile()
{
    return paths::userApplicationDataFolder().getChildFile(kArtistTopSongsFileName);
}

void storeArtistTopSong(const juce::String& key, const juce::String& title, const juce::String& artist,
                        const juce::String& source)
{
    // An entry without a title would be read back as a miss, so it is not written.
    if (key.isEmpty() || title.isEmpty())
        return;
    const auto file = artistTopSongsFile();
    file.getParentDirectory().createDirectory();

    auto parsed = guardedjson::readFile(file);
    // A missing or unusable file starts as an empty object; otherwise the entries of other artists
    // are carried over and only this key is replaced.
    if (!parsed.isObject() || parsed.isArray())
        parsed = juce::var(new juce::DynamicObject());

    // The object is reference-counted and gets its owner when it is wrapped in a var below.
    auto* entry = new juce::DynamicObject();
    entry->setProperty("title", title);
    entry->setProperty("artist", artist);
    entry->setProperty("source", source);
    entry->setProperty("updatedMs", juce::Time::currentTimeMillis());
    parsed.getDynamicObject()->setProperty(key, juce::var(entry));

    atomicfile::replaceText(file, juce::JSON::toString(parsed, true));
}

// When every step fails, the typed text is returned as an unverified artist without a title.
// Misses are not stored, so the same unknown name goes through all the steps again next time.
ResolvedReference resolveArtistReference(const juce::String& query, bool allowNetwork, ChartStore& store)
{
    const auto n = normaliseSongQuery(query);
    ResolvedReference record;
    record.query = query.trim();
    record.artist = record.query;
    record.display = record.query;
    record.source = kPassthrough;
    record.hasDisplay = record.display.isNotEmpty();
    if (n.length() < kMinimumTextLength)
        return record;

    juce::String title, artist;
    if (findCachedArtistSong(n, title, artist))
        return makeResolvedReference(query, title, artist.isNotEmpty() ? artist : query, kCache, true);

    ChartHit hit;
    const char* chartSource = kUsCharts;
    if (findChartArtistSong(n, hit, chartSource, store))
        return foundArtistSong(query, n, hit.title, hit.artist, chartSource);

    if (findGenreTopSong(n, title, artist))
        return foundArtistSong(query, n, title, artist, kCache);

    if (allowNetwork)
    {
        // An empty document and one without the artist both lead to the next mirror; the top-song
        // request is made only after all mirrors have failed.
        for (int mirror = 0; mirror < kChartMirrorCount; ++mirror)
        {
            const auto body = fetchChartMirrorDocument(mirror);
            if (body.isEmpty())
                continue;
            const auto match = findArtistInChartMirror(body, n);
            if (match.found)
                return foundArtistSong(query, n, match.title, match.artist, kBillboard);
        }
        const auto topSong = fetchArtistTopSongs(query);
        if (topSong.found)
            return foundArtistSong(query, n, topSong.title, topSong.artist, kDeezer);
    }

    for (const auto& song : kSignatureSongs)
        if (n == song.artist)
            return foundArtistSong(query, n, song.title, query.trim(), kFingerprint);

    return record;
}

ResolvedReference resolveReference(const juce::String& text, bool allowNetwork, ChartStore& store)
{
    const auto query = text.trim();
    const auto record = passthroughRecord(query);
    if (query.length() < kMinimumTextLength)
        return record;

    juce::String left, right;
    // The text before the separator is taken as the title and the text after it as the artist. A
    // separator that leaves a side too short is passed over and the next one is tried.
    for (const char* separator : kSeparators)
        if (splitReferenceAt(query, utf8(separator), left, right))
            return makeResolvedReference(query, left, right, kPassthrough, false);
    if (splitAtComma(query, left, right))
        return makeResolvedReference(query, left, right, kPassthrough, false);

    const auto n = normaliseSongQuery(query);
    if (n.length() >= kMinimumTitleQueryLength)
    {
        juce::String title, artist;
        if (matchChartTitle(n, title, artist, store))
            return makeResolvedReference(query, title, artist, kUsCharts, false);
    }

    const int bpm = localSongBpm(query);
    const bool songLike = isSongLikeTitle(n);
    // The tempo may come from the song table or from a number in the text, so "slow river 90" also
    // stops here and no artist lookup is made.
    if (bpm >= 1 && songLike)
        return titleOnlyRecord(query, kFingerprint);

    // A text of several words that names no known artist is kept as a title; everything else is
    // resolved as an artist.
    if (isKnownArtist(n, store) || !songLike)
        return resolveArtistReference(query, allowNetwork, store);

    // Looked up for what it leaves in the cache; the typed title itself is kept.
    resolveArtistReference(query, allowNetwork, store);
    return titleOnlyRecord(query, kPassthrough);
}
