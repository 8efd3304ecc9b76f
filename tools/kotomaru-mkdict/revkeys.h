// The suffix-match index written beside a forward index: the same header,
// page counts and element-number table, with the leaf keys replaced by the
// readings reversed two bytes at a time, in the order that kotomaru -f
// gives them, so that both ways produce the same file.
#pragma once

#include <string>
#include <vector>

// The suffix index for a forward index file: fullrev[k] is the reversed
// full reading of the forward index's k-th leaf item (as -f takes it:
// kanaread, revchars of index/revidx.h). Empty when the
// forward file is not a whole index or the count does not match.
std::string revindex(const std::string &forward, const std::vector<std::string> &fullrev);
