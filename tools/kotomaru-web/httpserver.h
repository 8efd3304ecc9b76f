// The web page's HTTP/1.1 server: threads of connections each wait on their
// share of the connections at once, read the requests, make the answers and
// write them. A connection costs its buffers only, never a thread, so slow
// and idle clients cannot hold the server: each request arrives within a
// deadline for the whole of it, each client address has a bound
// on its connections, and the connections beyond the server's bound make
// room by closing the one that has waited longest for a request.
//
// What it guarantees, per connection: requests are answered in the order
// they came, pipelined ones too; a head is read as web/httphead.h reads
// it, a body up to its limit read and dropped; a refused request is
// answered and its connection closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "web/httphead.h"

// The deadlines, in seconds: a request (head and body) from its first
// byte, an idle connection until the next request starts, and an answer
// whose client takes none of it.
constexpr int httprequestsecs = 5;
constexpr int httpidlesecs = 5;
constexpr int httpwritesecs = 5;
// Connections at once from one client address; beyond it a connection is
// closed as soon as it comes. The server's own bound is this many at most
// (fewer when the process may not open as many files).
constexpr int httpperaddress = 64;
constexpr int httpconnmax = 1024;
// The threads of connections, which make their answers too: one for every
// core, this many at least and at most.
constexpr int httploopsleast = 4;
constexpr int httploops = 16;

using httpfields = std::vector<std::pair<std::string, std::string>>;

// An answer: a body, fixed bytes that live as long as the program, or a
// file (whose byte ranges a request may ask for).
struct httpanswer {
    int status = 200;
    std::string type; // Content-Type
    httpfields fields;
    std::string body;
    std::string_view fixed;
    std::shared_ptr<rofile> file;
    uint64_t size = 0; // the file's
};

// Makes the answer to a request; runs on the threads of connections, any
// number at once.
using httphandler = std::function<httpanswer(const httphead &)>;

// The JSON answer {"error": msg} with its status.
httpanswer httperror(int status, std::string_view msg);

class httpserver {
  public:
    httpserver();
    ~httpserver();
    httpserver(const httpserver &) = delete;
    httpserver &operator=(const httpserver &) = delete;

    // Listens on addr (a name or a numeric address) at port, 0 for any
    // free one: the port, or -1.
    int listen(const std::string &addr, int port);
    // Serves until stopnow says so (asked every tenth of a second at
    // least) or stop is called; every answer also carries fields. false
    // when serving failed.
    bool run(httphandler handler, httpfields fields, std::function<bool()> stopnow);
    // Ends run; from any thread.
    void stop();

  private:
    struct impl;
    std::unique_ptr<impl> p_;
};
