// dictzip files (NAME.dict.dz of StarDict and dictd): gzip whose data is
// deflated in chunks of a fixed length, each ending on a full flush, with
// the table of their compressed sizes in the header, so that a reader
// inflates only the chunks that a text lies in. Each chunk is compressed
// on the processor's other cores as soon as it is full (files/deflatequeue.h)
// into a scratch file, since the header's table needs the count of chunks
// first; commit() writes the header and copies them behind it. The data as
// written is kept in a scratch file of its own, to be read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/wfile.h"
#include "files/deflatequeue.h"
#include "files/exportrec.h"

// Uncompressed bytes per chunk: a chunk of any data then deflates to fewer
// than 65536 bytes, the most its 16-bit size can say.
constexpr uint32_t dictzipchunk = 58315;
// The chunks the header's 16-bit extra length has room for, and so the
// most data a file holds.
constexpr uint32_t dictzipmaxchunks = 32762;
constexpr uint64_t dictzipmaxsize = uint64_t(dictzipchunk) * dictzipmaxchunks;

class dictzipout {
  public:
    dictzipout() = default;
    dictzipout(const dictzipout &) = delete;
    dictzipout &operator=(const dictzipout &) = delete;

    // The scratch file beside scratch (outside the directory of a directory
    // output, where a scratch file that cannot be removed would stay). name:
    // the original file name that the header records (NAME.dict).
    bool create(const std::string &final, std::string name, const std::string &scratch);
    // The data written so far: the offset of the next write.
    uint64_t size() const { return size_; }
    bool write(std::string_view bytes);
    // n bytes at pos of what was written, into out.
    bool readat(uint64_t pos, size_t n, std::string &out);
    // Compresses the data into final (under a temporary name, renamed into
    // place) and removes the scratch file; false on a failure, or when the
    // data is larger than the format holds.
    bool commit();
    // Removes the scratch files.
    void discard() {
        queue_.reset();
        scratch_.discard();
        packed_.discard();
    }
    // The first failure.
    const exportfail &failure() const { return fail_; }

  private:
    bool fail(exporterror kind, const std::string &path, std::string why = {});
    // The chunk gathered so far to the queue.
    bool sendchunk();
    bool chunkdone(deflatequeue::piece &p);
    bool assemble(wfile &out);

    std::string final_, name_;
    wfile scratch_; // the data as written
    wfile packed_;  // the chunks compressed, one after another
    std::unique_ptr<deflatequeue> queue_;
    // Data read back: two windows, the one used last kept at a miss.
    struct window {
        std::string bytes;
        uint64_t pos = 0;
    };
    window windows_[2];
    int last_ = 0;
    std::string chunk_;           // the data of the chunk being gathered
    std::vector<uint16_t> sizes_; // of the chunks compressed, in order
    uint32_t crc_ = 0;            // of the data of those chunks
    uint64_t size_ = 0;
    exportfail fail_;
};
