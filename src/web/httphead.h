// The head of an HTTP/1.1 request (RFC 9112) as the web page's server reads
// it, from bytes that arrived: the request line, the fields the server acts
// on, the framing of a body, the decoded path and query, and the byte range
// asked of a file. Everything that could frame a request in two ways is
// refused, so that no byte of a request is ever taken for another request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/webapi.h"

// What a request may take. A head (request line, fields, the empty line)
// of more bytes or more field lines is refused with 431; a request target
// longer than its limit with 414; a body is read and dropped up to its
// limit, a longer one refused with 413.
constexpr size_t httpheadmax = 16384;
constexpr size_t httplinesmax = 100;
constexpr size_t httpurimax = 8192;
constexpr size_t httpbodymax = 4096;
// A chunked body's whole (size lines, data, trailers) may have this many
// bytes.
constexpr size_t httpchunkedmax = 3 * httpbodymax;
// A longer method is refused with 501.
constexpr size_t httpmethodmax = 16;

enum class httpbody : uint8_t {
    none,    // no body
    length,  // Content-Length bytes
    chunked, // Transfer-Encoding: chunked
};

struct httphead {
    std::string method;
    std::string path; // percent-decoded, without the query
    webparams params; // the query's, decoded ('+' a space)
    int minor = 1;    // HTTP/1.minor
    bool keepalive = true;
    bool expectcontinue = false; // the client waits for 100 before its body
    httpbody body = httpbody::none;
    uint64_t bodylen = 0; // for httpbody::length
    std::string host;     // the Host field, or the authority of an absolute target
    std::string range;    // the Range field, when there is one
    bool ifrange = false; // an If-Range field came with it
};

// A step of reading: status 0 when it is complete, in len bytes; -1 when
// the bytes are the start of one that is within the limits so far (more
// is to come); else the HTTP status that refuses the request, after which
// nothing more is read on its connection.
struct httpstep {
    int status;
    size_t len;
};

// The request head at the start of buf (empty lines before it skipped,
// and counted in len).
httpstep httpparse(std::string_view buf, httphead &h);
// The chunked body at the start of buf, its trailer fields included; 413
// when its data passes httpbodymax or its whole httpchunkedmax.
httpstep httpchunks(std::string_view buf);

// The part of a file of size bytes that a request asks for: status 206 and
// the bytes first to last of one range; 416 for a range that starts past
// the end; 200 for the whole file (no Range, one the server does not take,
// several ranges, or an If-Range, which never matches since answers carry
// no validator).
struct httprange {
    int status = 200;
    uint64_t first = 0, last = 0;
};
httprange httprangeof(const httphead &h, uint64_t size);

// %XX sequences as their bytes (a '%' without two hexadecimal digits stays
// as it is); with plusspace, '+' as a space, as a query spells it.
std::string httpdecode(std::string_view s, bool plusspace);
