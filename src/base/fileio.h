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
    // Moving hands the descriptor over; the one moved to closes its own first.
    rofile(rofile &&o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    rofile &operator=(rofile &&o) noexcept;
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
