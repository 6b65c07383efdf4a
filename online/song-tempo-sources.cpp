/*
 * Finds a song's tempo by asking web sources one after another until one gives a result. Each ask
 * function builds the URL and headers, fetches through followRedirects and filters the search
 * reply with usableBody, so a challenge page becomes empty text. The songBpmFrom... readers then
 * work on plain text without touching the network. SongBPM's page is read without a title check;
 * the other sources compare titles with the normalised query and need a score of at least 200. A
 * bpm of 0 means "nothing found" at every stage.
 */
#include "online/song-tempo-sources.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/rounding.h"
#include "genres/genre-vocabulary.h"
#include "online/page-matching.h"
#include "online/web-fetch.h"
#include "online/web-sources.h"

#include <array>
#include <cmath>

namespace
{
constexpr int kSongBpmScanLength = 800;
constexpr int kTableRowStep = 8;
constexpr int kPlainMixBonus = 40;
constexpr int kRemixPenalty = 80;
constexpr int kDeezerItemsLooked = 5;
constexpr const char* kDeezerSearchLimit = "8";

constexpr std::array<const char*, 3> kPlainMixTexts { "", "-", "--" };
constexpr std::array<const char*, 3> kRemixWords { "remix", "edit", "mix" };

bool isSongBpm(int bpm)
{
    return bpm >= kLowestSongBpm && bpm <= kHighestSongBpm;
}

// A tempo given as a JSON number, rounded halves to even; 0 when missing or out of range.
int jsonTempo(const juce::var& value)
{
    if (!jsonvalues::isNumber(value))
        return 0;
    const double number = jsonvalues::toDouble(value, 0.0);
    // The window is one wider than the range so that 59.6 can round up to 60; 59.2 passes here but
    // rounds to 59 and fails the check below. The negated form also turns NaN away, and no huge
    // value reaches the conversion to int.
    if (!(number >= kLowestSongBpm - 1.0 && number <= kHighestSongBpm + 1.0))
        return 0;
    const int bpm = rounding::toIntHalfEven(number);
    return isSongBpm(bpm) ? bpm : 0;
}

int leadingInteger(const juce::String& text)
{
    const auto digits = text.initialSectionContainingOnly("0123456789");
    // Leading zeros do not count toward the three digits: "0128" gives 128, "128.5" gives 128 and
    // "12800" gives 0. The limit also keeps the value well within an int.
    if (digits.isEmpty() || digits.trimCharactersAtStart("0").length() > 3)
        return 0;
    return digits.getIntValue();
}

int bestTitleScore(const juce::String& key, const juce::String& title, const juce::String& titleAndArtist)
{
    // A query may hold the title alone or the title with the artist, so both forms are scored and
    // the better one counts.
    return juce::jmax(titleMatchScore(key, normaliseSongQuery(title)), titleMatchScore(key, normaliseSongQuery(titleAndArtist)));
}

int mixAdjustment(const juce::String& mix)
{
    // A row with no mix text matches the empty entry and gains 40, the same as one showing a dash.
    for (const char* plain : kPlainMixTexts)
        if (mix == plain)
            return kPlainMixBonus;
    // The words match anywhere in the text, so "Extended Mix" and "Radio Edit" both lose 80.
    for (const char* word : kRemixWords)
        if (mix.containsIgnoreCase(word))
            return -kRemixPenalty;
    return 0;
}

juce::String rootPageOf(WebSource source)
{
    return webSourceBaseUrl(source) + "/";
}

// A reply that a source may read: not a challenge page and not empty.
juce::String usableBody(const HttpResponse& response)
{
    // Both cases end as empty text, which the readers answer with bpm 0, so the next source gets
    // its turn.
    if (isChallengePage(response.status, response.body) || response.body.isEmpty())
        return {};
    return response.body;
}

SongBpmResult askSongBpmSite(const juce::String& query)
{
    const auto base = webSourceBaseUrl(WebSource::songBpmSite);
    const juce::String headers = "Accept: text/html,application/xhtml+xml\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Origin: " + base + "\r\nReferer: " + base + "/\r\n";
    // Since this is a POST, the parameter travels as the form body instead of in the address. A
    // redirect to the results is then fetched with a GET.
    const auto url = juce::URL(base + "/searches").withParameter("query", query);
    return songBpmFromSongBpmPage(usableBody(followRedirects(url, true, headers, kTempoLookupRedirects)));
}

SongBpmResult askBpmDatabase(const juce::String& query, const juce::String& key)
{
    const auto base = webSourceBaseUrl(WebSource::bpmDatabaseSite);
    const juce::String headers = "Accept: text/html\r\nReferer: " + base + "/\r\n";
    const auto url = juce::URL(base + "/music/search/").withParameter("q", query);
    return songBpmFromBpmDatabasePage(usableBody(followRedirects(url, false, headers, kTempoLookupRedirects)), key);
}

SongBpmResult askTunebat(const juce::String& query, const juce::String& key)
{
    const auto site = webSourceBaseUrl(WebSource::tunebatSite);
    const juce::String headers = "Accept: application/json, text/plain, */*\r\nOrigin: " + site
                                 + "\r\nReferer: " + rootPageOf(WebSource::tunebatSite) + "\r\n";
    // The request goes to the API's base address, while Origin and Referer name the site.
    const auto url = juce::URL(webSourceBaseUrl(WebSource::tunebatApi) + "/api/tracks/search").withParameter("term", query);
    return songBpmFromTunebatJson(usableBody(followRedirects(url, false, headers, kTempoLookupRedirects)), key);
}

SongBpmResult askDeezer(const juce::String& query, const juce::String& key)
{
    const auto base = webSourceBaseUrl(WebSource::deezerApi);
    const juce::String headers = "Accept: application/json\r\n";
    const auto url = juce::URL(base + "/search").withParameter("q", query).withParameter("limit", kDeezerSearchLimit);
    const auto body = usableBody(followRedirects(url, false, headers, kTempoLookupRedirects));
    if (body.trim().isEmpty())
        return {};
    const auto data = guardedjson::parse(body)["data"];
    const auto* items = data.getArray();
    if (items == nullptr)
        return {};

    SongBpmResult result;
    int bestScore = 0;
    // The tempo is read from the track's own reply, so each item that matches well enough costs
    // another blocking request, five at most. The loop does not stop at the first hit because a
    // later item may score higher.
    for (int index = 0; index < juce::jmin(kDeezerItemsLooked, items->size()); ++index)
    {
        const auto& item = items->getReference(index);
        const auto title = item["title"].toString();
        const int score = bestTitleScore(key, title, title + " " + item["artist"]["name"].toString());
        // The id becomes part of the track URL, so an item without a positive integer id is
        // skipped before any request.
        const auto id = positiveServerId(item["id"]);
        if (score < kAcceptedTitleScore || id <= 0)
            continue;
        const auto track = followRedirects(juce::URL(base + "/track/" + juce::String(id)), false, headers,
                                           kTempoLookupRedirects);
        const int bpm = jsonTempo(guardedjson::parse(track.body)["bpm"]);
        // bestScore moves only when a usable tempo came back, so a better title without one does
        // not shut out a lower-scoring track. On equal scores the earlier item stays.
        if (bpm > 0 && score > bestScore)
        {
            result = { bpm, "Deezer" };
            bestScore = score;
        }
    }
    return result;
}
} // namespace

SongBpmResult songBpmFromSongBpmPage(const juce::String& body)
{
    // The label is preferred; the phrase "tempo of" is searched only when the label is absent.
    // Numbers before the marker are never looked at.
    int marker = body.indexOfIgnoreCase(">BPM</span>");
    if (marker < 0)
        marker = body.indexOfIgnoreCase("tempo of");
    if (marker < 0)
        return {};

    // Digits are ASCII, so the stretch is scanned as bytes: one pass, whatever the page's size.
    const auto stretch = body.substring(marker, marker + kSongBpmScanLength).toStdString();
    int value = 0;
    int digits = 0;
    // The loop runs one step past the end, where a space stands in for the next character, so that
    // a number ending the stretch is still tested.
    for (size_t index = 0; index <= stretch.size(); ++index)
    {
        const char character = index < stretch.size() ? stretch[index] : ' ';
        if (character >= '0' && character <= '9')
        {
            // Long runs are far outside the range; stop growing them before they overflow.
            if (digits < 4)
                value = value * 10 + (character - '0');
            ++digits;
            continue;
        }
        // In "2019, 5:30, 128" the run 2019 has four digits and is dropped, 5 and 30 are below 60,
        // and 128 is returned. A fraction is cut off: "128.4" gives 128.
        if (digits > 0 && digits < 4 && isSongBpm(value))
            return { value, "SongBPM" };
        value = 0;
        digits = 0;
    }
    return {};
}

SongBpmResult songBpmFromBpmDatabasePage(const juce::String& body, const juce::String& key)
{
    // The cell markers are ASCII, so the page is searched as bytes: each search starts where the
    // last one ended instead of walking the text from its start.
    const auto page = body.toStdString();
    SongBpmResult result;
    int bestScore = 0;
    size_t position = 0;
    for (;;)
    {
        const auto artistCell = page.find("<td class=artist>", position);
        if (artistCell == std::string::npos)
            break;
        // Each cell is searched from the one found before it, in the order artist, title, mix,
        // bpm. The mix cell may be missing, and the search then falls back to an earlier cell; a
        // missing title or bpm cell ends the reading with the best row so far.
        const auto titleCell = page.find("<td class=title>", artistCell);
        const auto mixCell = page.find("<td class=mix>", titleCell != std::string::npos ? titleCell : artistCell);
        const auto bpmCell = page.find("<td class=bpm>", mixCell != std::string::npos ? mixCell : artistCell);
        if (titleCell == std::string::npos || bpmCell == std::string::npos)
            break;

        const auto artist = htmlTextAtByte(page, artistCell);
        const auto title = htmlTextAtByte(page, titleCell);
        const auto mix = mixCell != std::string::npos && mixCell < bpmCell ? htmlTextAtByte(page, mixCell) : juce::String();
        const int bpm = leadingInteger(htmlTextAtByte(page, bpmCell));
        // Rows without a tempo in range are left out before scoring, so they cannot displace a
        // usable row.
        if (isSongBpm(bpm))
        {
            // The adjustment can decide acceptance: two shared words give 220, which a remix
            // lowers to 140, below the 200 needed. An unrelated title with a plain mix reaches
            // only 40.
            const int score = bestTitleScore(key, title, title + " " + artist) + mixAdjustment(mix);
            if (score > bestScore)
            {
                bestScore = score;
                result = { bpm, "BPM Database" };
            }
        }
        // Continuing behind this row's bpm cell moves every pass forward, so the loop ends when no
        // artist cell is left.
        position = bpmCell + kTableRowStep;
    }
    return bestScore >= kAcceptedTitleScore ? result : SongBpmResult {};
}

SongBpmResult songBpmFromTunebatJson(const juce::String& body, const juce::String& key)
{
    if (body.trim().isEmpty())
        return {};
    const auto data = guardedjson::parse(body)["data"]["items"];
    const auto* items = data.getArray();
    if (items == nullptr)
        return {};

    SongBpmResult result;
    int bestScore = 0;
    for (const auto& item : *items)
    {
        // The tempo is tested first, so an item without a usable one never takes the best score
        // from one that has it.
        const int bpm = jsonTempo(item["b"]);
        if (bpm == 0)
            continue;
        const auto name = item["n"].toString();
        juce::String artists;
        if (const auto* names = item["as"].getArray())
            for (const auto& artist : *names)
                artists << " " << artist.toString();
        const int score = bestTitleScore(key, name, name + " " + artists);
        if (score > bestScore)
        {
            bestScore = score;
            result = { bpm, "Tunebat" };
        }
    }
    // The threshold is applied once, to the winner; below it the tempo is discarded and the caller
    // goes on to the next source.
    return bestScore >= kAcceptedTitleScore ? result : SongBpmResult {};
}

SongBpmResult askSongTempoSources(const juce::String& query)
{
    const auto q = query.trim();
    // The sources receive the trimmed text, while the titles they return are compared with this
    // normalised form.
    const auto key = normaliseSongQuery(q);
    auto result = askSongBpmSite(q);
    // Each later source is asked only while bpm is still 0, so the order decides which answer wins
    // when several sources know the song.
    if (result.bpm == 0)
        result = askBpmDatabase(q, key);
    if (result.bpm == 0)
        result = askTunebat(q, key);
    if (result.bpm == 0)
        result = askDeezer(q, key);
    return result;
}
