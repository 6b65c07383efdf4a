#pragma once

#include <cstdint>

/** The passes' seed scrambler: the seed XOR a salt, then xor-shift, multiply, xor-shift (32-bit). */
inline uint32_t scrambleSeed(int32_t seed, uint32_t salt = 0)
{
    uint32_t h = static_cast<uint32_t>(seed) ^ salt;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}
