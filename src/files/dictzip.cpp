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
// The stream's last block, empty (a static block of its end code alone).
constexpr unsigned char lastblock[2] = {0x03, 0x00};

} // namespace

bool dictzipout::fail(exporterror kind, const std::string &path, std::string why) {
    if (fail_.kind == exporterror::none) fail_ = {kind, path, std::move(why)};
    return false;
}

bool dictzipout::create(const std::string &final, std::string name, const std::string &scratch) {
    final_ = final;
    name_ = std::move(name);
    size_ = 0;
    crc_ = 0;
    sizes_.clear();
    chunk_.clear();
    fail_ = {};
    // Every failure is said of the file the data is for.
    if (!scratch_.create(scratch) || !packed_.create(scratch))
        return fail(exporterror::system, final_, syserrtext());
    queue_ = std::make_unique<deflatequeue>(
        Z_DEFAULT_COMPRESSION, [this](deflatequeue::piece &p) { return chunkdone(p); });
    return true;
}

bool dictzipout::chunkdone(deflatequeue::piece &p) {
    if (p.data.size() > 0xFFFF) return fail(exporterror::system, final_, "deflate failed");
    if (!packed_.write(p.data)) return fail(exporterror::system, final_, syserrtext());
    sizes_.push_back(uint16_t(p.data.size()));
    crc_ = crc32join(crc_, p.crc, p.size);
    return true;
}

bool dictzipout::sendchunk() {
    if (!queue_) return fail(exporterror::system, final_, "discarded");
    deflatequeue::piece p;
    p.data.swap(chunk_);
    chunk_.reserve(dictzipchunk);
    if (!queue_->add(std::move(p))) {
        if (fail_.kind == exporterror::none) fail(exporterror::system, final_, queue_->error());
        return false;
    }
    return true;
}

bool dictzipout::write(std::string_view bytes) {
    if (fail_.kind != exporterror::none) return false;
    if (size_ + bytes.size() > dictzipmaxsize)
        return fail(exporterror::toolarge, final_,
                    "more than " + std::to_string(dictzipmaxsize) + " bytes of text");
    if (!scratch_.write(bytes.data(), bytes.size()))
        return fail(exporterror::system, final_, syserrtext());
    size_ += bytes.size();
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), dictzipchunk - chunk_.size());
        chunk_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (chunk_.size() == dictzipchunk && !sendchunk()) return false;
    }
    return true;
}

bool dictzipout::readat(uint64_t pos, size_t n, std::string &out) {
    if (fail_.kind != exporterror::none) return false;
    if (pos > size_ || n > size_ - pos)
        return fail(exporterror::system, final_, "read past the end");
    // What is read back (the texts of entries that share a word) mostly
    // lies close to what was read before, or close to one other place: a
    // window at each. The data before size_ never changes.
    int w = last_;
    auto holds = [&](const window &x) { return pos >= x.pos && pos + n <= x.pos + x.bytes.size(); };
    if (!holds(windows_[w])) {
        w = 1 - w;
        if (!holds(windows_[w])) {
            window &x = windows_[w];
            const size_t want =
                size_t(std::min<uint64_t>(std::max<size_t>(n, 1 << 14), size_ - pos));
            x.bytes.resize(want);
            x.pos = pos;
            if (scratch_.readat(pos, x.bytes.data(), want) != want) {
                x.bytes.clear();
                return fail(exporterror::system, final_, syserrtext());
            }
        }
    }
    last_ = w;
    out.assign(windows_[w].bytes, size_t(pos - windows_[w].pos), n);
    return true;
}

// The header, the compressed chunks after it, the last block, CRC and size.
bool dictzipout::assemble(wfile &out) {
    const size_t chunks = sizes_.size();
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
    for (size_t i = 0; i < chunks; i++)
        put16le(h + headfixed + 2 * i, sizes_[i]);
    std::copy(name_.begin(), name_.end(), h + headfixed + 2 * chunks);
    if (!out.write(head)) return false;
    uint64_t packed = 0;
    for (uint16_t n : sizes_)
        packed += n;
    std::string block(size_t(1) << 20, '\0');
    for (uint64_t at = 0; at < packed;) {
        exportintr();
        const size_t n = size_t(std::min<uint64_t>(block.size(), packed - at));
        if (packed_.readat(at, block.data(), n) != n || !out.write(block.data(), n)) return false;
        at += n;
    }
    unsigned char tail[8];
    put32le(tail, crc_);
    put32le(tail + 4, uint32_t(size_));
    return out.write(lastblock, sizeof lastblock) && out.write(tail, sizeof tail);
}

bool dictzipout::commit() {
    if (fail_.kind != exporterror::none) return false;
    if (!chunk_.empty() && !sendchunk()) return false;
    if (!queue_) return fail(exporterror::system, final_, "discarded");
    if (!queue_->finish()) {
        if (fail_.kind == exporterror::none) fail(exporterror::system, final_, queue_->error());
        return false;
    }
    queue_.reset();
    wfile out;
    if (!out.create(final_)) return fail(exporterror::system, final_, syserrtext());
    if (!assemble(out) || !out.commit()) return fail(exporterror::system, final_, syserrtext());
    scratch_.discard();
    packed_.discard();
    return true;
}
