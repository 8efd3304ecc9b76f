// Byte order helpers: swap32, get32le and the put twins at any alignment, ustrncmp.
#include <gtest/gtest.h>

#include "base/byteorder.h"
#include "base/settings.h"
#include "support/testutil.h"

// Swapping depends on the global settings.bigendian, which testbyteorder sets from the host's byte
// order; forcing the flag each way exercises both results of swap32 on any host.
TEST(byteorder, hosttestandswap) {
    testbyteorder();
    uint32_t one = 1;
    EXPECT_EQ(settings.bigendian, *reinterpret_cast<unsigned char *>(&one) != 1);
    settings.bigendian = false;
    EXPECT_EQ(swap32(0x01020304u), 0x01020304u);
    settings.bigendian = true;
    EXPECT_EQ(swap32(0x01020304u), 0x04030201u);
    EXPECT_EQ(swap32(0xFF000080u), 0x800000FFu);
    // Back to the host's order, as every other test finds it.
    testbyteorder();
}

TEST(byteorder, get32leanyalignment) {
    std::string b = h("00 01 02 03 04 ff");
    // Offsets 1 and 2 cannot both be multiples of four, so at least one of these reads is
    // misaligned for a 32-bit value.
    EXPECT_EQ(get32le(b.data() + 1), 0x04030201u);
    EXPECT_EQ(get32le(b.data() + 2), 0xff040302u);
    char out[6] = {};
    put32le(out + 1, 0xA1B2C3D4u);
    EXPECT_EQ(std::string(out + 1, 4), h("d4 c3 b2 a1"));
    put16le(out + 1, 0xA1B2u);
    EXPECT_EQ(std::string(out + 1, 2), h("b2 a1"));
    put32be(out + 1, 0xA1B2C3D4u);
    EXPECT_EQ(std::string(out + 1, 4), h("a1 b2 c3 d4"));
}

// Results must be exactly -1, 0 or 1, not just carry the right sign. Bytes compare as unsigned:
// 0x82 against 'z' (0x7a) gives 1, where signed chars would give -1.
TEST(byteorder, ustrncmp) {
    struct row {
        const char *a, *b;
        uint16_t n;
        int want;
    } rows[] = {
        {"abc", "abd", 2, 0},   {"abc", "abd", 3, -1},   {"ab", "abc", 5, -1},
        {"abc", "ab", 5, 1},    {"abc", "abc", 5, 0},    {"abcdef", "abc", 3, 0},
        {"x", "y", 0, 0},       {"\x82\xa0", "z", 2, 1}, {"", "", 4, 0},
        {"\xff", "\x82", 1, 1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ustrncmp(r.a, r.b, r.n), r.want) << r.a << " vs " << r.b << " n=" << r.n;
}
