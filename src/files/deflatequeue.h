// Raw deflate on the processor's cores, for the export writers: the data of
// a stream in pieces, each compressed on its own (by a fresh stream, so that
// it needs nothing before it) on worker threads while the caller goes on,
// and handed back in the order given. A piece ends on a full flush, so that
// the next one follows it in the same stream; a stream's last piece may end
// it (the final block). The workers only compute: every file is written by
// the caller, on its own thread, as the pieces come back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/workqueue.h"

class deflatequeue {
  public:
    struct piece {
        std::string data;  // the bytes to compress; handed back compressed
        uint64_t size = 0; // their number before compression
        uint32_t crc = 0;  // their CRC-32
        bool last = false; // ends the stream with the final block
        int tag = 0;       // the caller's
    };
    // done is handed each piece back in order, on the caller's thread (in
    // add or finish); false from it stops the queue. level: zlib's.
    deflatequeue(int level, std::function<bool(piece &)> done);
    // Lets the workers go; what is still queued is dropped.
    ~deflatequeue();
    deflatequeue(const deflatequeue &) = delete;
    deflatequeue &operator=(const deflatequeue &) = delete;

    // Queues a piece and hands back those done, waiting while too many are
    // on the way (memory stays bounded). False once done has returned false
    // or zlib has failed.
    bool add(piece p);
    // Waits for every piece and hands them back; false as for add.
    bool finish();
    // Why the queue stopped when zlib failed (empty otherwise).
    const std::string &error() const { return error_; }

  private:
    struct stream;
    std::function<bool(piece &)> done_;
    std::string error_;
    std::vector<std::unique_ptr<stream>> streams_; // one a worker
    workqueue queue_;                              // after streams_, which its workers use
};

// The CRC-32 of a+b from those of a and b (b of blen bytes).
uint32_t crc32join(uint32_t a, uint32_t b, uint64_t blen);
