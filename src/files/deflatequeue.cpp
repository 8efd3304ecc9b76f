// Raw deflate on worker threads. The pieces wait in the order given
// (order_); a worker takes the first that no one has taken (todo_),
// compresses it with a stream of its own (reset for each piece) and marks
// it ready; the caller hands the ready ones at the front back. With one
// processor there are no workers: the caller compresses each piece as it is
// added.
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

deflatequeue::deflatequeue(int level, std::function<bool(piece &)> done)
    : level_(level), done_(std::move(done)) {
    // The caller makes the pieces meanwhile: a worker for each other
    // processor, a few pieces each on the way.
    const unsigned cores = std::min(std::thread::hardware_concurrency(), 16u);
    if (cores <= 1) {
        inline_ = std::make_unique<stream>(level_);
        return;
    }
    most_ = 3 * size_t(cores);
    try {
        for (unsigned i = 0; i + 1 < cores; i++)
            workers_.emplace_back([this] { work(); });
    } catch (const std::exception &) {
        // No thread to be had: those there are do the work.
    }
    if (workers_.empty()) inline_ = std::make_unique<stream>(level_);
}

deflatequeue::~deflatequeue() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void deflatequeue::work() {
    stream z(level_);
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        wake_.wait(l, [this] { return stop_ || !todo_.empty(); });
        if (stop_) return;
        std::shared_ptr<slot> s = todo_.front();
        todo_.pop_front();
        l.unlock();
        bool ok = false;
        try {
            ok = z.run(s->p);
        } catch (const std::exception &) {
            // no memory for the piece: the queue fails
        }
        l.lock();
        s->ok = ok;
        s->ready = true;
        ready_.notify_all();
    }
}

bool deflatequeue::drain(bool all) {
    for (;;) {
        std::shared_ptr<slot> s;
        {
            std::unique_lock<std::mutex> l(m_);
            if (order_.empty()) return true;
            if (!order_.front()->ready) {
                if (!all && order_.size() < most_) return true;
                ready_.wait(l, [this] { return order_.front()->ready; });
            }
            s = order_.front();
            order_.pop_front();
        }
        if (!s->ok) {
            failed_ = true;
            error_ = "deflate failed";
            return false;
        }
        if (!done_(s->p)) {
            failed_ = true;
            return false;
        }
    }
}

bool deflatequeue::add(piece p) {
    if (failed_) return false;
    if (inline_) {
        bool ok = false;
        try {
            ok = inline_->run(p);
        } catch (const std::exception &) {
        }
        if (!ok) {
            failed_ = true;
            error_ = "deflate failed";
            return false;
        }
        if (!done_(p)) failed_ = true;
        return !failed_;
    }
    auto s = std::make_shared<slot>();
    s->p = std::move(p);
    {
        std::lock_guard<std::mutex> l(m_);
        order_.push_back(s);
        todo_.push_back(s);
    }
    wake_.notify_one();
    return drain(false);
}

bool deflatequeue::finish() {
    if (failed_) return false;
    return drain(true);
}

uint32_t crc32join(uint32_t a, uint32_t b, uint64_t blen) {
    return uint32_t(crc32_combine64(a, b, z_off64_t(blen)));
}
