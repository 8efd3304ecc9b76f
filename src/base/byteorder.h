// Little-endian file fields on any host (and the big-endian ones of the
// export formats), and the byte-string compare of the index and kanji
// searches. All file field access goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit value copied raw from a file: byte-reversed on a big-endian host.
uint32_t swap32(uint32_t v);

// b0 + b1*2^8 + b2*2^16 + b3*2^24 of the four bytes at p, at any alignment.
// Inline: the passes over whole files read fields of every record.
inline uint32_t get32le(const void *p) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The same for the big-endian fields of formats that have them (most
// significant byte first), 32 and 16 bits.
inline uint32_t get32be(const void *p) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
inline uint16_t get16be(const void *p) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return uint16_t(b[0] << 8 | b[1]);
}

// The writers' twin of get32le: stores v at p, least significant byte first.
void put32le(void *p, uint32_t v);
// The same for 16 bits, and for the big-endian fields of formats that have
// them (most significant byte first).
void put16le(void *p, uint16_t v);
void put32be(void *p, uint32_t v);

// Bounded compare of NUL-terminated byte strings, bytes unsigned; -1, 0 or 1.
// Stops after n pairs (n pairs equal gives 0).
int ustrncmp(const char *a, const char *b, uint16_t n);

// Stores the host's byte order in settings.bigendian (start-up test).
void testbyteorder();
