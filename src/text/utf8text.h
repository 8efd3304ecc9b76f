// Internal text as a UTF-8 string, converted exactly as the UTF-8 output
// (-cu) prints it without folding: external characters as their
// substitutes, a pair without a UTF-8 form as "[xxxx]", 0x80 as "[80]".
// For the front ends that hand text on as data rather than printing it.
#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 form of s (up to its end or a NUL) to out. A lead byte
// without its second byte is dropped, as the output drops it.
void utf8text(std::string &out, std::string_view s);
