// dictzip files (NAME.dict.dz of StarDict and dictd): gzip whose data is
// deflated in chunks of a fixed length, each ending on a full flush, with
// the table of their compressed sizes in the header, so that a reader
// inflates only the chunks that a text lies in. The data is gathered in a
// scratch file (the header's table needs the count of chunks first) and
// compressed by commit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/wfile.h"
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
    // Removes the scratch file.
    void discard() { scratch_.discard(); }
    // The first failure.
    const exportfail &failure() const { return fail_; }

  private:
    bool fail(exporterror kind, const std::string &path, std::string why = {});
    bool compress(wfile &out);

    std::string final_, name_;
    wfile scratch_;
    uint64_t size_ = 0;
    exportfail fail_;
};
