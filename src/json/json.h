// The JSON text the front ends write: strings quoted and escaped so that
// every line is valid JSON and valid UTF-8, whatever bytes they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends s, UTF-8 that may be malformed (a path, a term as typed), as a
// JSON string: '"', '\\' and the control characters escaped, each byte that
// begins no well-formed UTF-8 character replaced by U+FFFD.
void jsonstr(std::string &out, std::string_view s);
// Appends internal text (Shift-JIS with external characters) as a JSON
// string in the UTF-8 form that -cu prints.
void jsonsjis(std::string &out, std::string_view s);
// Appends "name": (name is a plain ASCII literal), after a comma unless it
// is the first member of its object.
void jsonkey(std::string &out, const char *name, bool first = false);
void jsonnum(std::string &out, int64_t v);
// "page.offset", the written form of a text position, as a string.
void jsonpos(std::string &out, long page, long offset);
