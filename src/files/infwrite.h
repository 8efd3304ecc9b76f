// INF writer: page directory and per-page tables, the layout inf.cpp reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct infattrrec {
    uint32_t pos, len, code;
};
struct inflinkrec {
    uint32_t pos, len, type, target;
    std::string label; // 4 characters, padded with blanks
};
struct infheadrec {
    std::string label; // 4 characters
    uint32_t pos, len;
};
struct infpagedesc {
    std::vector<infattrrec> attrs;
    std::vector<inflinkrec> links;
    std::vector<infheadrec> heads;
    std::vector<std::string> headdata; // record i belongs to heads[i]
};

// pages[0] describes DAT page 1.
std::string infbuild(const std::vector<infpagedesc> &pages);

// The same file for a writer that holds one page at a time. infpage: a page's
// bytes as they stand when its first byte is at file offset base; infrebase:
// the same bytes moved from base 0 to base (its table addresses); infhead:
// the page count and directory for pages of these sizes, which the pages
// follow in order.
std::string infpage(const infpagedesc &d, size_t base);
void infrebase(std::string &page, size_t base);
std::string infhead(const std::vector<uint32_t> &sizes);
