// The suffix-match index written beside a forward index: the same header,
// page counts and element-number table, with the leaf keys replaced by the
// readings reversed two bytes at a time, in the order that kotomaru -f
// gives them, so that both ways produce the same file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The reading at the start of a text, as -f recovers a reading that was
// cut to fit its key: two-byte steps up to NUL, LF, 【 or F4AE; katakana
// become hiragana; hiragana, ー and ヴ stay; all else is dropped.
std::string fkanaread(std::string_view text);
// Whether a headword has 【 or F4AE, looked for in two-byte steps.
bool fhasbracket(std::string_view head);
// text reversed two bytes at a time.
std::string frevchars(std::string_view text);

// The suffix index for a forward index file: fullrev[k] is the reversed
// full reading of the forward index's k-th leaf item. Empty when the
// forward file is not a whole index or the count does not match.
std::string revindex(const std::string &forward, const std::vector<std::string> &fullrev);
