// dictzip writer on zlib's deflate.
//
// OFFSET           SIZE        DESCRIPTION
// 0                2           1F 8B: gzip
// 2                1           8: deflate
// 3                1           flags: 04 extra field, 08 file name
// 4                4           modification time: 0, none
// 8                1           extra flags: 0
// 9                1           operating system: 3, Unix
// 10               2           XLEN: length of the extra field, 10 + 2 * CHCNT
// 12               2           'R' 'A': the random-access subfield
// 14               2           its length: 6 + 2 * CHCNT
// 16               2           version: 1
// 18               2           CHLEN: data bytes per chunk (the last may hold fewer)
// 20               2           CHCNT: the number of chunks
// 22               2 * CHCNT   each chunk's compressed size, in order
// 22 + 2 * CHCNT   ...         the original file name, NUL-terminated
// ...              ...         the chunks: raw deflate blocks, each chunk ending on
//                              a full flush, so that it inflates on its own;
//                              then the stream's last block (empty), after the
//                              last chunk and counted in none
// end - 8          4           CRC-32 of the data
// end - 4          4           the data's size modulo 2^32
// The numbers are little-endian. A reader that inflates the last chunk on its
// own needs the end of the stream to lie outside it.
#include "files/dictzip.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

#include "base/byteorder.h"

namespace {

constexpr size_t headfixed = 22;
// Room for any chunk's deflated form: zlib's bound, the flush's marker and more.
constexpr size_t outroom = 65536 + 1024;

// A deflate stream that ends with its owner.
struct deflater {
    z_stream zs{};
    bool ready = false;
    deflater() {
        ready = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~deflater() {
        if (ready) deflateEnd(&zs);
    }
    deflater(const deflater &) = delete;
    deflater &operator=(const deflater &) = delete;

    // Deflates in[0, n) with the flush given into out; the bytes made, or
    // -1 when zlib fails or out cannot hold them.
    long run(const char *in, size_t n, std::vector<unsigned char> &out, int flush) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        zs.avail_in = static_cast<uInt>(n);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int r = deflate(&zs, flush);
        if ((r != Z_OK && r != Z_STREAM_END) || zs.avail_in != 0 || zs.avail_out == 0) return -1;
        return static_cast<long>(out.size() - zs.avail_out);
    }
};

} // namespace

bool dictzipout::fail(exporterror kind, const std::string &path, std::string why) {
    if (fail_.kind == exporterror::none) fail_ = {kind, path, std::move(why)};
    return false;
}

bool dictzipout::create(const std::string &final, std::string name, const std::string &scratch) {
    final_ = final;
    name_ = std::move(name);
    size_ = 0;
    fail_ = {};
    // Every failure is said of the file the data is for.
    if (!scratch_.create(scratch)) return fail(exporterror::system, final_, syserrtext());
    return true;
}

bool dictzipout::write(std::string_view bytes) {
    if (fail_.kind != exporterror::none) return false;
    if (!scratch_.write(bytes.data(), bytes.size()))
        return fail(exporterror::system, final_, syserrtext());
    size_ += bytes.size();
    return true;
}

bool dictzipout::readat(uint64_t pos, size_t n, std::string &out) {
    if (fail_.kind != exporterror::none) return false;
    out.resize(n);
    if (pos > size_ || n > size_ - pos || scratch_.readat(pos, out.data(), n) != n)
        return fail(exporterror::system, final_, syserrtext());
    return true;
}

bool dictzipout::compress(wfile &out) {
    const uint64_t chunks = (size_ + dictzipchunk - 1) / dictzipchunk;
    std::string head(headfixed + 2 * chunks + name_.size() + 1, '\0');
    char *h = head.data();
    h[0] = '\x1f';
    h[1] = '\x8b';
    h[2] = 8;
    h[3] = 0x04 | 0x08;
    h[9] = 3;
    put16le(h + 10, uint16_t(10 + 2 * chunks));
    h[12] = 'R';
    h[13] = 'A';
    put16le(h + 14, uint16_t(6 + 2 * chunks));
    put16le(h + 16, 1);
    put16le(h + 18, uint16_t(dictzipchunk));
    put16le(h + 20, uint16_t(chunks));
    std::copy(name_.begin(), name_.end(), h + headfixed + 2 * chunks);
    if (!out.write(head)) return false;

    deflater z;
    if (!z.ready) return fail(exporterror::system, final_, "deflate cannot start");
    std::string in;
    std::vector<unsigned char> made(outroom);
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint64_t i = 0; i < chunks; i++) {
        exportintr();
        const uint64_t pos = i * dictzipchunk;
        const size_t n = size_t(std::min<uint64_t>(dictzipchunk, size_ - pos));
        if (!readat(pos, n, in)) return false;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(in.data()), uInt(n));
        const long got = z.run(in.data(), n, made, Z_FULL_FLUSH);
        if (got < 0 || got > 0xFFFF) return fail(exporterror::system, final_, "deflate failed");
        put16le(h + headfixed + 2 * i, uint16_t(got));
        if (!out.write(made.data(), size_t(got))) return false;
    }
    const long end = z.run(nullptr, 0, made, Z_FINISH);
    if (end < 0) return fail(exporterror::system, final_, "deflate failed");
    unsigned char tail[8];
    put32le(tail, uint32_t(crc));
    put32le(tail + 4, uint32_t(size_));
    return out.write(made.data(), size_t(end)) && out.write(tail, sizeof tail) &&
           out.writeat(0, head.data(), headfixed + 2 * chunks);
}

bool dictzipout::commit() {
    if (fail_.kind != exporterror::none) return false;
    if (size_ > dictzipmaxsize)
        return fail(exporterror::toolarge, final_,
                    "more than " + std::to_string(dictzipmaxsize) + " bytes of text");
    wfile out;
    if (!out.create(final_)) return fail(exporterror::system, final_, syserrtext());
    if (!compress(out) || !out.commit()) return fail(exporterror::system, final_, syserrtext());
    scratch_.discard();
    return true;
}
