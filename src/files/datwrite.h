// DAT writer: page directory and page data, the layout dat.cpp reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pages[0] is page 1; each is its data as stored (CR line ends, Shift-JIS).
std::string datbuild(const std::vector<std::string> &pages);
// The same file for a writer that holds one page at a time: the page count
// and directory for pages of these lengths (lengths[0] is page 1's), which
// the pages' data follow in order.
std::string dathead(const std::vector<uint32_t> &lengths);
