// DHLINK writer: 16-byte records, base name first (NUL-padded to 8 bytes).
#pragma once

#include <string>
#include <vector>

// names[0] is record 1.
std::string dhlinkbuild(const std::vector<std::string> &names);
