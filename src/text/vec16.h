// Sixteen bytes at a time: a vector of bytes loaded from anywhere and the
// bit mask of a comparison's lanes, shared by the scans of the output
// writer's runs and of the JSON encoder.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using u8x16 = unsigned char __attribute__((vector_size(16)));
using s8x16 = signed char __attribute__((vector_size(16)));

inline u8x16 load16(const unsigned char *p) {
    u8x16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bit i set when lane i of a comparison result is set. The result's lane
// type is the compiler's choice (signed char, or plain char), so any vector
// of sixteen bytes is taken.
template <typename V> inline uint64_t lanebits(V lanes) {
    static_assert(sizeof(V) == 16);
    const auto m = reinterpret_cast<u8x16>(lanes);
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    uint64_t half[2];
    std::memcpy(half, &m, sizeof half);
    uint64_t bits = 0;
    for (int i = 0; i < 2; i++) {
        uint64_t h = half[i];
        if constexpr (std::endian::native != std::endian::little) h = __builtin_bswap64(h);
        // Gathers bit 0 of every byte into the top byte, byte j to bit 56 + j.
        h = ((h & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
        bits |= h << (8 * i);
    }
    return bits;
#endif
}

// The lanes whose bit is set in bits (bit i for lane i) all ones, the
// others zero: a comparison's result from a bit mask.
inline u8x16 lanemask(unsigned bits) {
#if defined(__SSE2__)
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
    // Byte 0 to lanes 0-7, byte 1 to lanes 8-15, then each lane's own bit.
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    return reinterpret_cast<u8x16>(_mm_cmpeq_epi8(_mm_and_si128(v, bit), bit));
#else
    u8x16 m;
    for (int i = 0; i < 16; i++)
        m[i] = (bits >> i) & 1 ? 0xFF : 0;
    return m;
#endif
}
