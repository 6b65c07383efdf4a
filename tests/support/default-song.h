#pragma once

// The song the studio opens with: the default request, made playable by the studio's one
// production function.

#include "composer/song-production.h"

namespace default_song
{
inline constexpr const char* kGenre = "trap";
inline constexpr const char* kEmotion = "dark, confident";
inline constexpr int kSeed = 1;

/** The default request; another genre or seed gives that genre's default song as the studio
    makes it when the user picks the genre. */
inline SongRequest request(const char* genre = kGenre, int seed = kSeed)
{
    SongRequest songRequest;
    songRequest.genre = genre;
    songRequest.emotion = kEmotion;
    songRequest.seed = seed;
    return songRequest;
}

/** The default song made playable in the studio; its part effects go into partFx. */
inline PlayableSong produce(StudioContext& studio, LayerFxBank& partFx, const char* genre = kGenre, int seed = kSeed)
{
    return producePlayableSong(request(genre, seed), studio, partFx);
}
} // namespace default_song
