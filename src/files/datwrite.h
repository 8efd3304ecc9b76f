// DAT writer: page directory and page data, the layout dat.cpp reads.
#pragma once

#include <string>
#include <vector>

// pages[0] is page 1; each is its data as stored (CR line ends, Shift-JIS).
std::string datbuild(const std::vector<std::string> &pages);
