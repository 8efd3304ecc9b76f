// LST writer: header with the record count, then 54-byte records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lstentry {
    std::string head;       // headword, at most 42 bytes (NUL-padded)
    int32_t kanjipage = -1; // -1 for an ordinary entry
    uint32_t page = 0;
    uint32_t offset = 0;
};

// entries[0] is record 1.
std::string lstbuild(const std::vector<lstentry> &entries);
// The same file for a writer that holds one record at a time: the header for
// count records, and one record's bytes; the records follow the header in
// order.
std::string lsthead(uint32_t count);
std::string lstrecord(const lstentry &e);
