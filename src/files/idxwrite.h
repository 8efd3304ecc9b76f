// IDX writer: builds an IDX file from sorted leaf keys by the tree rule, with
// any geometry. The format's field layout is shared with idx.cpp (idxformat.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/numlist.h"
#include "files/idxformat.h"

struct idxgeom {
    uint32_t keysize = 20;
    uint32_t pageitems = 32;
    uint32_t itemsize = 0; // 0: keysize + 8
    uint32_t pagesize = 0; // 0: pageitems * itemsize
    uint32_t hdrsize = 72; // below 72: 72
};

struct idxentry {
    std::string key; // Shift-JIS bytes; cut to keysize
    numlist nums;    // element numbers
};

// The bytes of an IDX file holding the entries in the order given (callers
// sort them by ustrncmp): header, pages of every level, element-number table
// (the lists in entry order). Empty when the geometry is outside the format
// (keysize 0 or above 20, itemsize below keysize + 8 or above 65535, pageitems
// 0, pagesize below pageitems * itemsize or above 65535) or when the tree
// would need more than six levels.
std::string idxbuild(const std::vector<idxentry> &entries, const idxgeom &g = {});

// Where an idxwriter puts the file it builds: the leaf pages and the
// element-number table in order through seek and write, the few others
// (the header, the inner pages) at their places, and the inner pages read
// back as the tree rule climbs.
class idxout {
  public:
    virtual bool seek(uint64_t pos) = 0;
    virtual bool write(const void *p, size_t n) = 0;
    virtual bool writeat(uint64_t pos, const void *p, size_t n) = 0;
    // n bytes at pos into p; false when fewer can be had.
    virtual bool readat(uint64_t pos, void *p, size_t n) = 0;

  protected:
    ~idxout() = default;
};

// The file in memory.
class idxmemout final : public idxout {
  public:
    std::string bytes;
    bool seek(uint64_t pos) override;
    bool write(const void *p, size_t n) override;
    bool writeat(uint64_t pos, const void *p, size_t n) override;
    bool readat(uint64_t pos, void *p, size_t n) override;

  private:
    uint64_t pos_ = 0;
};

// The same file as idxbuild's, key by key, for a builder that holds its
// keys in a form of its own: the counts of keys and of element numbers
// first (they fix the layout), then each key with its list in order, then
// the rest. The file goes to out a page at a time, the element numbers to
// their table a few kilobytes at a time: the writer holds no more than the
// last slot of each leaf page.
class idxwriter {
  public:
    idxwriter(uint64_t nkeys, uint64_t nnums, const idxgeom &g, idxout &out);
    // False when the geometry is outside the format or the file would not
    // fit it (as for idxbuild).
    bool ok() const { return ok_; }
    // The next key (cut to keysize) and its element numbers; false when the
    // writer is not ok, more come than were announced, or a write failed.
    bool add(std::string_view key, const uint32_t *nums, size_t count);
    // The remaining leaf pages, the element-number table, the inner levels
    // and the header, once every key and number announced has been added;
    // false otherwise or when a write failed.
    bool finish();

  private:
    static constexpr size_t tabchunk = 4096;
    bool putleaf();
    bool puttab();

    idxout &out_;
    idxlayout l_;
    bool ok_ = false;
    uint64_t nkeys_ = 0, nnums_ = 0, npages_ = 0, k_ = 0;
    std::vector<unsigned char> page_;
    uint32_t used_ = 0, leaf_ = 0; // slots used in page_; leaf pages written
    // Per leaf page written, its last used slot (index, then the slot): what
    // the tree rule takes from it.
    std::vector<unsigned char> last_;
    // The element numbers not yet in the table, and how many were added.
    std::vector<unsigned char> tab_;
    uint64_t nput_ = 0;
};
