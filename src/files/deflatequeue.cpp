// Raw deflate on worker threads (base/workqueue.h): each worker compresses
// with a stream of its own, reset for each piece.
#include "files/deflatequeue.h"

#include <algorithm>
#include <zlib.h>

struct deflatequeue::stream {
    z_stream zs{};
    bool ready = false;
    explicit stream(int level) {
        ready = deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~stream() {
        if (ready) deflateEnd(&zs);
    }
    stream(const stream &) = delete;
    stream &operator=(const stream &) = delete;

    // The piece's data compressed in its place; false when zlib fails.
    bool run(piece &p) {
        if (!ready || deflateReset(&zs) != Z_OK) return false;
        p.size = p.data.size();
        p.crc = uint32_t(crc32_z(0, reinterpret_cast<const Bytef *>(p.data.data()), p.data.size()));
        // Room for the worst case, the flush's marker and the final block.
        out.resize(deflateBound(&zs, uLong(p.data.size())) + 64);
        zs.next_in = reinterpret_cast<Bytef *>(p.data.data());
        zs.avail_in = uInt(p.data.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        const int r = deflate(&zs, p.last ? Z_FINISH : Z_FULL_FLUSH);
        if (r != (p.last ? Z_STREAM_END : Z_OK) || zs.avail_in != 0 || zs.avail_out == 0)
            return false;
        p.data.assign(out.data(), out.size() - zs.avail_out);
        return true;
    }
    std::vector<char> out; // kept from one piece to the next
};

deflatequeue::deflatequeue(int level, std::function<bool(piece &)> done) : done_(std::move(done)) {
    for (unsigned i = 0; i < queue_.workers(); i++)
        streams_.push_back(std::make_unique<stream>(level));
}

deflatequeue::~deflatequeue() = default;

bool deflatequeue::add(piece p) {
    auto slot = std::make_shared<piece>(std::move(p));
    auto ok = std::make_shared<bool>(false);
    return queue_.add(
        [this, slot, ok](unsigned worker) {
            try {
                *ok = streams_[worker]->run(*slot);
            } catch (const std::exception &) {
                // no memory for the piece: the queue fails
            }
        },
        [this, slot, ok] {
            if (!*ok) {
                error_ = "deflate failed";
                return false;
            }
            return done_(*slot);
        });
}

bool deflatequeue::finish() {
    return queue_.finish();
}

uint32_t crc32join(uint32_t a, uint32_t b, uint64_t blen) {
    return uint32_t(crc32_combine64(a, b, z_off64_t(blen)));
}
