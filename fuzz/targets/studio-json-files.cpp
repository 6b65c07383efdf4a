// The smaller JSON files the studio reads from the user's folders, each followed into the code
// that uses what was read. The first byte picks the file; the rest is its text.
#include "common/text-decoding.h"
#include "genres/genre-climate-reader.h"
#include "genres/genre-folders.h"
#include "online/artist-lookups.h"
#include "online/chart-store.h"
#include "sounds/drum-kit-library.h"
#include "sounds/full-song-form.h"
#include "sounds/kit-sample-choice.h"
#include "style/reference-resolution.h"
#include "support/fuzz-files.h"

#include <array>

namespace
{
// The reference resolution's charts, kept across inputs as a studio keeps them.
ChartStore& studioCharts()
{
    // Built on the first call, so the path is worked out once; both top-song readers share this
    // one store, and a lookup can meet charts left by an earlier input.
    static ChartStore charts(chartsJsonFile());
    return charts;
}

// Four bars with one quarter-long note at the start of each, climbing a semitone a bar: pitches
// 36, 37, 38 and 39.
Arrangement trapSongWithEight08s()
{
    Arrangement song;
    song.bars = 4;
    labelTracks(song);
    addPart(song, TrackId::Eight08s, "808", "808", 0.8f);
    for (int bar = 0; bar < song.bars; ++bar)
        addNote(song, TrackId::Eight08s, 0, bar * kTicksPerBar, kTicksPerQuarter, 36 + bar, 100, -1.0f);
    return song;
}

void readGenreFile(const uint8_t* data, size_t size)
{
    fuzzfiles::writeInput(genreFolder("trap").getChildFile(kGenreJsonFileName), data, size);
    juce::ignoreUnused(readGenreClimate("trap"));
}

void readGenreTopSongs(const uint8_t* data, size_t size)
{
    fuzzfiles::writeInput(genreFolder("trap").getChildFile(kTopSongsFileName), data, size);
    juce::ignoreUnused(resolveArtistReference("some artist", false, studioCharts()));
}

void readArtistTopSongs(const uint8_t* data, size_t size)
{
    fuzzfiles::writeInput(artistTopSongsFile(), data, size);
    juce::ignoreUnused(resolveArtistReference("some artist", false, studioCharts()));
    // Comes after the lookup, so the lookup has met the input's own text before anything is
    // stored, and under a different artist.
    storeArtistTopSong("another artist", "A Title", "Another Artist", "fuzz");
}

void readEight08Selection(const uint8_t* data, size_t size)
{
    fuzzfiles::writeInput(eight08SelectionProfileFile(), data, size);
    static Eight08CalibrationStore calibration;
    // Declared after the calibration store it is built on, so it is also destroyed before it. Both
    // outlive the input, which is why the profile is read again explicitly below.
    static DrumKitLibrary library { calibration };
    // Held until the function returns, covering both the profile read and the choice that uses the
    // library.
    const juce::ScopedLock guard(library.lock);
    library.readEight08SelectionProfile();
    juce::ignoreUnused(chooseTrapEight08Path(trapSongWithEight08s(), library));
}

void readFxCatalogue(const uint8_t* data, size_t size)
{
    fuzzfiles::writeInput(fxCatalogueFile(), data, size);
    Arrangement fullSong;
    expandToFullSong(fullSong, trapSongWithEight08s());
}

void readChartMirror(const uint8_t* data, size_t size)
{
    // No file here: the decoded text goes straight to the search.
    juce::ignoreUnused(findArtistInChartMirror(textdecoding::decode(data, size), "some artist"));
}

using FileReader = void (*)(const uint8_t*, size_t);
// The order decides which reader a first byte picks: 8 % 6 = 2 gives readArtistTopSongs. Adding or
// moving an entry changes what existing inputs reach.
constexpr std::array<FileReader, 6> kReaders { readGenreFile, readGenreTopSongs, readArtistTopSongs,
                                               readEight08Selection, readFxCatalogue, readChartMirror };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The picking byte must exist; a one-byte input goes on and gives its reader an empty text.
    if (size < 1)
        return 0;
    fuzzfiles::workFolder("json");
    kReaders[data[0] % kReaders.size()](data + 1, size - 1);
    return 0;
}
