// The JSON text the front ends write: strings quoted and escaped so that
// every line is valid JSON and valid UTF-8, whatever bytes they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends s, UTF-8 that may be malformed (a path, a term as typed), as a
// JSON string: '"', '\\' and the control characters escaped, each byte that
// begins no well-formed UTF-8 character replaced by U+FFFD.
void jsonstr(std::string &out, std::string_view s);
// Appends internal text (Shift-JIS with external characters, up to its end
// or a NUL) as a JSON string in the UTF-8 form that -cu prints: external
// characters as their substitutes, a pair without a UTF-8 form as
// "[xxxx]", 0x80 as "[80]", a lead byte without its second byte dropped.
void jsonsjis(std::string &out, std::string_view s);
// The inside of that string, without its quotes; with crlf each CR is
// taken for a line end, LF, as the text of an entry as a page stores it
// (dattext turns them).
void jsonsjisin(std::string &out, std::string_view s, bool crlf = false);
// Room beyond its limit that jsonsjisto may write into.
constexpr size_t jsonslack = 64;
// The conversion of jsonsjisin into memory: the text from p (up to end or
// a NUL) written at o while o has not passed limit; returns where the
// output ends and moves p to where the conversion stopped (end when done).
// A substitute is written only when there is room for its longest form.
// whole, when given, is set once the conversion is done: whether it was
// all of the text in whole characters (no NUL, no lead byte dropped).
char *jsonsjisto(char *o, const char *limit, const char *&p, const char *end, bool crlf = false,
                 bool *whole = nullptr);
// Appends "name": (name is plain ASCII), after a comma unless it is the
// first member of its object.
inline void jsonkey(std::string &out, std::string_view name, bool first = false) {
    if (!first) out.push_back(',');
    out.push_back('"');
    out += name;
    out += "\":";
}
void jsonnum(std::string &out, int64_t v);
// "page.offset", the written form of a text position, as a string.
void jsonpos(std::string &out, long page, long offset);
