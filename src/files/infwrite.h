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
