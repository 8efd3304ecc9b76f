// The web server's reading of request heads, chunked bodies and ranges:
// what a head says, every framing that could be read in two ways refused,
// the limits, and the byte ranges of a file.
#include <gtest/gtest.h>

#include "web/httphead.h"

namespace {

// Makes n field lines with names that differ, so a refusal comes from count or size and not from a
// repeated name. The line for index 0 takes len + 7 bytes. The empty line that ends a head is left
// to the caller, which lets the same text serve as a finished or an unfinished head.
std::string fields(size_t n, size_t len) {
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += "X-" + std::to_string(i) + ": " + std::string(len, 'a') + "\r\n";
    return s;
}

// A valid HTTP/1.1 start without the closing empty line; each use adds its own fields and the end.
// It already holds one Host field, so a second one appended makes a duplicate, and it uses up one
// of the httplinesmax field lines.
const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n";

} // namespace

TEST(httphead, readsahead) {
    httphead h;
    // One buffer with an empty line before the request, a full head, and the start of the next
    // request behind it.
    const std::string req = "\r\nGET /media/1/a%20b+c.fif?q=%E3%81%93+x&mode=keys&&=v&flag "
                            "HTTP/1.1\r\nhOsT:  127.0.0.1:8930 \r\nConnection: Keep-Alive, "
                            "close\r\nRange: bytes=0-9\r\n\r\nGET /next";
    const httpstep st = httpparse(req, h);
    ASSERT_EQ(st.status, 0);
    // The length counts from the start of the buffer, the skipped leading CRLF included, so
    // cutting there leaves exactly the next request.
    EXPECT_EQ(req.substr(st.len), "GET /next");
    EXPECT_EQ(h.method, "GET");
    // In the path %20 becomes a space but + stays a plus; in the query below, + is a space as
    // well.
    EXPECT_EQ(h.path, "/media/1/a b+c.fif");
    // The empty piece between the two & and the piece with no name (=v) are dropped, while a name
    // without = is kept with an empty value.
    const webparams want = {{"q", "\xE3\x81\x93 x"}, {"mode", "keys"}, {"flag", ""}};
    EXPECT_EQ(h.params, want);
    EXPECT_EQ(h.host, "127.0.0.1:8930");
    // The Connection value is read as a list without regard to case, and close wins over
    // Keep-Alive in the same list.
    EXPECT_FALSE(h.keepalive);
    EXPECT_EQ(h.range, "bytes=0-9");
    EXPECT_EQ(h.body, httpbody::none);

    // Lines ended by LF alone are accepted. HTTP/1.0 closes the connection unless the client asks
    // for keep-alive, as the request after this one does.
    ASSERT_EQ(httpparse("HEAD /x HTTP/1.0\nContent-Length: 12\n\n", h).status, 0);
    EXPECT_EQ(h.minor, 0);
    EXPECT_FALSE(h.keepalive);
    EXPECT_EQ(h.body, httpbody::length);
    EXPECT_EQ(h.bodylen, 12u);
    ASSERT_EQ(httpparse("GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", h).status, 0);
    EXPECT_TRUE(h.keepalive);
    // With a whole URL as target, its authority replaces the Host field, letter case kept, and the
    // path starts after it.
    ASSERT_EQ(httpparse("GET http://LOCALHOST:8930/api/info?x=1 HTTP/1.1\r\nHost: evil\r\n\r\n", h)
                  .status,
              0);
    EXPECT_EQ(h.host, "LOCALHOST:8930");
    EXPECT_EQ(h.path, "/api/info");
    ASSERT_EQ(
        httpparse(get + "Transfer-Encoding: Chunked\r\nExpect: 100-continue\r\n\r\n", h).status, 0);
    EXPECT_EQ(h.body, httpbody::chunked);
    EXPECT_TRUE(h.expectcontinue);
    // A % not followed by two hex digits stays as written, whether the digits are wrong (%zz) or
    // cut off (%4).
    EXPECT_EQ(httpdecode("%zz%4", false), "%zz%4");
}

TEST(httphead, refusals) {
    struct refusal {
        const char *name;
        std::string bytes;
        int status; // -1: incomplete so far
    };
    // The bytes over a limit are refused even when the head has not ended; -1 there would have the
    // caller go on collecting input. The target over the limit comes without a Host field and
    // still gives 414, so its length is judged before the missing Host.
    const std::vector<refusal> cases = {
        {"the start of a head", "GET / HTTP/1.1\r\nHost: h\r\nAccept: x", -1},
        {"the start of a request line", "GET /api/sea", -1},
        {"two Content-Length fields", get + "Content-Length: 3\r\nContent-Length: 5\r\n\r\n", 400},
        {"two equal Content-Length fields", get + "Content-Length: 3\r\nContent-Length: 3\r\n\r\n",
         400},
        {"a Content-Length list", get + "Content-Length: 0, 39\r\n\r\n", 400},
        {"a signed Content-Length", get + "Content-Length: +3\r\n\r\n", 400},
        {"an empty Content-Length", get + "Content-Length:\r\n\r\n", 400},
        {"Content-Length and Transfer-Encoding",
         get + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"Transfer-Encoding and Content-Length",
         get + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
        {"two Transfer-Encoding fields",
         get + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"Transfer-Encoding in HTTP/1.0", "GET / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"another transfer coding", get + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"two Host fields", get + "Host: other\r\n\r\n", 400},
        {"no Host in HTTP/1.1", "GET / HTTP/1.1\r\n\r\n", 400},
        {"a folded field line", get + "X-A: a\r\n b\r\n\r\n", 400},
        {"a space before the colon", get + "Host : h\r\n\r\n", 400},
        {"a field line without a colon", get + "nonsense\r\n\r\n", 400},
        {"a control character in a value", get + "X-A: a\x01z\r\n\r\n", 400},
        {"a CR alone in a line", get + "X-A: a\rb\r\n\r\n", 400},
        {"a request line of two words", "GET /\r\n\r\n", 400},
        {"two spaces in the request line", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"a target that is no path", "GET api HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"a control character in the target", "GET /a\x7f HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"no version", "GET / FTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
        {"a method longer than any", std::string(17, 'G') + " / HTTP/1.1\r\nHost: h\r\n\r\n", 501},
        {"a method of the longest", std::string(16, 'G') + " / HTTP/1.1\r\nHost: h\r\n\r\n", 0},
        {"HTTP/1.2", "GET / HTTP/1.2\r\nHost: h\r\n\r\n", 505},
        {"a body over the limit", get + "Content-Length: 4097\r\n\r\n", 413},
        {"a body of more digits than any", get + "Content-Length: 99999999999999999999\r\n\r\n",
         413},
        {"a target over the limit", "GET /" + std::string(httpurimax, 'a') + " HTTP/1.1\r\n\r\n",
         414},
        {"a request line over the limit, unfinished", "GET /" + std::string(9000, 'a'), 414},
        {"a head over the limit", get + fields(3, 8000) + "\r\n", 431},
        {"a head over the limit, unfinished", get + fields(3, 8000), 431},
        {"a field line over the limit", get + "X-A: " + std::string(httpheadmax, 'a'), 431},
        {"more field lines than the limit", get + fields(httplinesmax, 1) + "\r\n", 431},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.name);
        httphead h;
        EXPECT_EQ(httpparse(c.bytes, h).status, c.status);
    }
    httphead h;
    // The Host line in get plus httplinesmax - 1 more is exactly the limit; the last case above
    // has one line more.
    EXPECT_EQ(httpparse(get + fields(httplinesmax - 1, 1) + "\r\n", h).status, 0);
    // 4096 is the largest body accepted, one less than the refused 4097 above.
    EXPECT_EQ(httpparse(get + "Content-Length: 4096\r\n\r\n", h).status, 0);
    // Only HTTP/1.1 must name a host.
    EXPECT_EQ(httpparse("GET / HTTP/1.0\r\n\r\n", h).status, 0);
}

TEST(httphead, chunkedbodies) {
    struct chunkcase {
        const char *name;
        std::string bytes;
        int status;
        // Encoded bytes up to the end of the closing empty line, size lines and trailer included,
        // not the decoded size.
        size_t len; // for status 0
    };
    // Takes 9 + 16 + 5 = 30 bytes for 9 bytes of data; the extension after the semicolon is passed
    // over.
    const std::string body = "4\r\nWiki\r\n5;ext=1\r\npedia\r\n0\r\n\r\n";
    // Sizes are hexadecimal: 1001 is 4097, one over the body limit, and is refused before its data
    // arrives. 800 and 801 are 2048 + 2049, again 4097, so the limit holds for the sum. A size
    // line that never ends gives 400 rather than -1.
    const std::vector<chunkcase> cases = {
        {"chunks", body + "GET /", 0, body.size()},
        {"chunks and a trailer", "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n", 0, 21},
        {"LF alone", "3\nabc\n0\n\n", 0, 9},
        {"an empty body", "0\r\n\r\n", 0, 5},
        {"cut in a chunk", "4\r\nWi", -1, 0},
        {"cut after the last chunk", "0\r\n", -1, 0},
        {"a size that is no number", "x\r\nabc\r\n0\r\n\r\n", 400, 0},
        {"no size", "\r\nabc\r\n0\r\n\r\n", 400, 0},
        {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", 400, 0},
        {"a chunk over the limit", "1001\r\n", 413, 0},
        {"chunks over the limit", "800\r\n" + std::string(0x800, 'a') + "\r\n801\r\n", 413, 0},
        {"a huge size", "FFFFFFFFFFFFFFFFFFFF\r\n", 413, 0},
        {"a size line without end", std::string(2000, '0'), 400, 0},
        {"many small chunks over the limit",
         [] {
             // 3000 data bytes would fit the limit of 4096, but they come in 18000 encoded bytes,
             // so the encoded form is bounded too.
             std::string s;
             for (int i = 0; i < 3000; i++)
                 s += "1\r\na\r\n";
             return s + "0\r\n\r\n";
         }(),
         413, 0},
        {"chunk extensions over the limit",
         [] {
             // Only 20 data bytes in 20140 encoded ones. There is no last chunk, so without the
             // bound on encoded bytes this would count as incomplete.
             std::string s;
             for (int i = 0; i < 20; i++)
                 s += "1;" + std::string(1000, 'x') + "\r\na\r\n";
             return s;
         }(),
         413, 0},
    };
    for (const chunkcase &c : cases) {
        SCOPED_TRACE(c.name);
        const httpstep st = httpchunks(c.bytes);
        EXPECT_EQ(st.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(st.len, c.len);
        }
    }
}

TEST(httphead, ranges) {
    struct rangecase {
        const char *range;
        uint64_t size;
        int status;
        // Both ends are inclusive, and they are compared only for status 206.
        uint64_t first, last;
    };
    // With 100 bytes, -10 means the last ten, 90 to 99, and an end past the file is cut to 99,
    // even one too large for 64 bits. A well-formed range that covers no byte gives 416, as does
    // every range of an empty file in the table.
    const std::vector<rangecase> cases = {
        {"", 100, 200, 0, 0},
        {"bytes=0-9", 100, 206, 0, 9},
        {"bytes=90-", 100, 206, 90, 99},
        {"bytes=90-1000", 100, 206, 90, 99},
        {"bytes=99-99", 100, 206, 99, 99},
        {"bytes=-10", 100, 206, 90, 99},
        {"bytes=-1000", 100, 206, 0, 99},
        {"Bytes = 5-6", 100, 206, 5, 6},
        {"bytes=0-99999999999999999999", 100, 206, 0, 99},
        {"bytes=100-", 100, 416, 0, 0},
        {"bytes=100-200", 100, 416, 0, 0},
        {"bytes=-0", 100, 416, 0, 0},
        {"bytes=0-", 0, 416, 0, 0},
        {"bytes=-5", 0, 416, 0, 0},
        // Taken as no range: the whole file.
        {"bytes=0-1,5-6", 100, 200, 0, 0},
        {"bytes=0-,0-,0-", 100, 200, 0, 0},
        {"bytes=9-0", 100, 200, 0, 0},
        {"bytes=-", 100, 200, 0, 0},
        {"bytes=a-b", 100, 200, 0, 0},
        {"bytes=1", 100, 200, 0, 0},
        {"items=0-9", 100, 200, 0, 0},
    };
    for (const rangecase &c : cases) {
        SCOPED_TRACE(c.range);
        // The range is set by hand, so httprangeof is tested without the head parser.
        httphead h;
        h.range = c.range;
        const httprange r = httprangeof(h, c.size);
        EXPECT_EQ(r.status, c.status);
        if (r.status == 206) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        }
    }
    httphead h;
    h.range = "bytes=0-9";
    // The same range and size gave 206 in the table; the flag alone turns the answer into the
    // whole file.
    h.ifrange = true;
    EXPECT_EQ(httprangeof(h, 100).status, 200);
}
