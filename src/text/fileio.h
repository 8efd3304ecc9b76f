// Files for the readers and writers: a non-copyable read-only descriptor that
// closes itself, and whole-file writing for the writers and tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class rofile {
  public:
    rofile() = default;
    rofile(const rofile &) = delete;
    rofile &operator=(const rofile &) = delete;
    ~rofile();

    // Opens path read-only (binary); false on failure.
    bool open(const char *path);
    bool isopen() const { return fd_ >= 0; }
    // 0, or -1 when closing fails (the file then stays open) or none is open.
    int close();
    // Positions at offset from the start; false on failure.
    bool seek(uint64_t offset);
    // Reads up to n bytes; the count read (short at the end), or -1 on error.
    long read(void *buf, size_t n);
    // Reads exactly n bytes at offset; false on a failed seek or a short read.
    bool readat(uint64_t offset, void *buf, size_t n);
    // Size of the file in bytes, or -1.
    int64_t size() const;

  private:
    int fd_ = -1;
};

// Writes bytes to path (created or truncated); 0 or -1.
int savefile(const char *path, std::string_view bytes);
// Reads a whole file into out; 0 or -1.
int loadfile(const char *path, std::string &out);

// Opening a dictionary file for its reader, with the messages every reader
// gives: a null path (the file was found in no directory) is "%s: KINDファイル
// がありません", a file that cannot be opened "%s: KINDファイル %s がオープン
// できません"; then hdrlen bytes are read into hdr, and a short read gives
// badheader's message with the file closed again. 0 or -1.
int openreader(rofile &f, const char *path, const char *kind, void *hdr, size_t hdrlen);
// "%s: KINDファイルヘッダーが読めません", for a header that was read but is refused.
void badheader(const char *kind);
