// Byte order: the host test, swap32, the put twins and ustrncmp (get32le is inline).
#include "base/byteorder.h"

#include <cstring>

#include "base/settings.h"

// The first byte of the integer 1 in memory tells the host's byte order, which goes into
// settings.bigendian. swap32 depends on that flag, so this test has to run before it; put32le and
// ustrncmp work byte by byte and need no flag.
void testbyteorder() {
    uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    settings.bigendian = first != 1;
}

uint32_t swap32(uint32_t v) {
    if (!settings.bigendian) return v;
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v & 0xFF00u) << 8) | (v << 24);
}

void put32le(void *p, uint32_t v) {
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

void put16le(void *p, uint16_t v) {
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}

void put32be(void *p, uint32_t v) {
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

int ustrncmp(const char *a, const char *b, uint16_t n) {
    const unsigned char *ua = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *ub = reinterpret_cast<const unsigned char *>(b);
    uint32_t i = 0;
    for (; i < n && ua[i] != 0 && ub[i] != 0; i++) {
        if (ua[i] < ub[i]) return -1;
        if (ua[i] > ub[i]) return 1;
    }
    // Tested before the bytes at i: with n pairs equal, ua[n] and ub[n] may lie beyond the
    // caller's storage and are not read.
    if (i == n) return 0;
    if (ua[i] != 0) return 1;
    if (ub[i] != 0) return -1;
    return 0;
}
