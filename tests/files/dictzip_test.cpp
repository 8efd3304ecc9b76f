// dictzip files: a gzip file that any gzip reader takes whole, whose
// header's table gives each chunk's compressed size, and whose every chunk
// inflates on its own to its part of the data; the end of the stream lies
// after the last chunk. Checked with zlib's inflate, independently of the
// writer's arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "files/dictzip.h"
#include "support/inflate.h"
#include "support/testutil.h"

namespace {

// Reads two bytes, low one first, and needs at + 1 to be inside s. The casts to uint8_t keep a
// char of 0x80 or more from sign-extending over the other half.
uint16_t get16(const std::string &s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// Adding 16 to MAX_WBITS makes zlib demand a gzip header and check the trailer's CRC and size. One
// call with Z_FINISH reaches Z_STREAM_END only if all output fits, so data over 4 MiB would fail
// here.
std::string gunzipped(const std::string &gz) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
    std::string out(4 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.data()));
    zs.avail_in = uInt(gz.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    // Input left over would mean bytes after the gzip trailer.
    EXPECT_EQ(zs.avail_in, 0u);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string noise(size_t n) {
    std::mt19937 g(7);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(g());
    return s;
}

// The running size in each line keeps the text from being one repeated string. The final cut may
// split a UTF-8 character, which is harmless as only bytes are compared.
std::string text(size_t n) {
    std::string s;
    while (s.size() < n)
        s += u8s(u8"はし【橋】川の上にかけわたした道。") + std::to_string(s.size()) + "\n";
    s.resize(n);
    return s;
}

TEST(dictzip, chunksinflatealone) {
    struct row {
        const char *name;
        std::string data;
    } rows[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"one whole chunk", text(dictzipchunk)},
        {"a byte past a chunk", text(dictzipchunk + 1)},
        {"three chunks of text", text(2 * dictzipchunk + 1000)},
        {"incompressible", noise(2 * dictzipchunk + 17)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        tempdir t;
        const std::string path = t.path() + "/d.dict.dz";
        dictzipout z;
        ASSERT_TRUE(z.create(path, "d.dict", path));
        // Written in uneven pieces; a piece read back before the end.
        for (size_t at = 0; at < r.data.size(); at += 10007)
            ASSERT_TRUE(z.write(std::string_view(r.data).substr(at, 10007)));
        EXPECT_EQ(z.size(), r.data.size());
        std::string back;
        // The read needs 20 bytes to exist. On the shorter rows it would fail, and a failure is
        // kept, so the commit below would fail too.
        if (r.data.size() > 20) {
            ASSERT_TRUE(z.readat(10, 10, back));
            EXPECT_EQ(back, r.data.substr(10, 10));
        }
        ASSERT_TRUE(z.commit());
        EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"d.dict.dz"});

        std::string gz;
        ASSERT_EQ(loadfile(path.c_str(), gz), 0);
        EXPECT_EQ(gunzipped(gz), r.data) << "a gzip reader takes it whole";
        // 22 bytes are the 10 of the fixed gzip header, 2 of XLEN and 10 of the extra field before
        // the table of sizes.
        ASSERT_GE(gz.size(), 22u);
        // Flags 0c are the extra field (04) and the file name (08).
        EXPECT_EQ(gz.substr(0, 4), h("1f8b 08 0c"));
        // Rounds up: no data gives 0 chunks, one whole chunk 1, a byte more 2.
        const size_t chunks = (r.data.size() + dictzipchunk - 1) / dictzipchunk;
        // XLEN also counts the 4 bytes of the subfield's id and length, so with three chunks it is
        // 16 and the subfield's own length 12.
        EXPECT_EQ(get16(gz, 10), 10 + 2 * chunks) << "XLEN";
        EXPECT_EQ(gz.substr(12, 2), "RA");
        EXPECT_EQ(get16(gz, 14), 6 + 2 * chunks);
        EXPECT_EQ(get16(gz, 16), 1) << "version";
        EXPECT_EQ(get16(gz, 18), dictzipchunk);
        ASSERT_EQ(get16(gz, 20), chunks);
        size_t at = 22 + 2 * chunks;
        // The length is given because the name's closing NUL would otherwise end the literal
        // early.
        EXPECT_EQ(gz.substr(at, 7), std::string("d.dict\0", 7)) << "the original name";
        at += 7;
        for (size_t i = 0; i < chunks; i++) {
            const uint16_t n = get16(gz, 22 + 2 * i);
            ASSERT_LE(at + n, gz.size());
            // Starts true so that the check below passes only if inflated() clears it.
            bool end = true;
            EXPECT_EQ(inflated(gz.substr(at, n), end),
                      r.data.substr(i * dictzipchunk, dictzipchunk))
                << "chunk " << i;
            EXPECT_FALSE(end) << "chunk " << i << " holds the end of the stream";
            at += n;
        }
        // The last block, alone after the chunks, then CRC and size.
        ASSERT_EQ(gz.size(), at + 2 + 8);
        // An empty final block: 10 bits padded to two bytes. With no data it stands at 29, and the
        // file has 39 bytes.
        EXPECT_EQ(gz.substr(at, 2), h("0300"));
        EXPECT_EQ(get32le(gz.data() + at + 2),
                  crc32(0, reinterpret_cast<const Bytef *>(r.data.data()), uInt(r.data.size())));
        EXPECT_EQ(get32le(gz.data() + at + 6), r.data.size());
    }
}

// Nothing stays of a file not committed, and a failed write is kept.
TEST(dictzip, uncommittedgoes) {
    tempdir t;
    {
        dictzipout z;
        ASSERT_TRUE(z.create(t.path() + "/d.dict.dz", "d.dict", t.path() + "/d"));
        ASSERT_TRUE(z.write("some text"));
        // The data as written and its compressed chunks.
        ASSERT_EQ(dirnames(t.path()).size(), 2u) << "the scratch files";
        for (const std::string &n : dirnames(t.path()))
            EXPECT_EQ(n.substr(0, 2), "d.");
    }
    EXPECT_TRUE(dirnames(t.path()).empty());
    {
        dictzipout z;
        std::string back;
        ASSERT_TRUE(z.create(t.path() + "/d.dict.dz", "d.dict", t.path() + "/d"));
        ASSERT_TRUE(z.write("some text"));
        // The text has 9 bytes, so 5 from offset 5 runs one past the end; the read fails rather
        // than coming back short.
        EXPECT_FALSE(z.readat(5, 5, back)) << "past the end";
        EXPECT_FALSE(z.commit()) << "a failure is kept";
    }
    EXPECT_TRUE(dirnames(t.path()).empty());
    dictzipout z;
    EXPECT_FALSE(z.create(t.path() + "/nodir/d.dict.dz", "d.dict", t.path() + "/nodir/d"));
    EXPECT_EQ(z.failure().kind, exporterror::system);
    EXPECT_EQ(z.failure().path, t.path() + "/nodir/d.dict.dz") << "the file the data is for";
    EXPECT_FALSE(z.write("x"));
    EXPECT_FALSE(z.commit());
}

} // namespace
