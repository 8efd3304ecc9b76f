// DHLINK writer: one 16-byte record per base name, the name NUL-padded to
// 8 bytes (cut there if longer), the layout dhlink.cpp reads.
#include "files/dhlinkwrite.h"

#include <algorithm>
#include <cstring>

#include "files/dhlinkformat.h"

std::string dhlinkbuild(const std::vector<std::string> &names) {
    std::string out(size_t(linkrecsize) * names.size(), '\0');
    for (size_t i = 0; i < names.size(); i++)
        std::memcpy(out.data() + linkrecpos(static_cast<uint32_t>(i + 1)), names[i].data(),
                    std::min<size_t>(names[i].size(), linknamelen));
    return out;
}
