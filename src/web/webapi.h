// The web page's requests answered from the search core: what the
// dictionary holds, searches of every kind (as the command line's terms),
// the front-matter texts, the radical list and the multimedia files its link
// tables name. Each request that searches has a session of the core to
// itself (see webapi.cpp), so requests run in parallel; the answer is a
// finished body that the server sends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fileio.h"

// What a request may ask for: a term is at most this many bytes (the key
// it gives is 20 bytes at most; a kanji term has three short fields), and
// a search shows at most this many results (the count says how many there
// are).
constexpr size_t webtermmax = 256;
constexpr long weblimitmax = 1000;
// A text to scan is at most this many bytes (a few paragraphs of UTF-8; its
// request target, every byte written %XX, stays within the server's 8 KiB).
constexpr size_t webtextmax = 2048;

// A request's query parameters, decoded (as the HTTP library hands them over).
using webparams = std::multimap<std::string, std::string>;

struct webreply {
    int status = 200;
    std::string type = "application/json; charset=utf-8";
    std::string body;
    // A file to send in place of the body, open, with its size and the
    // name it is offered under: shown in the page, or downloaded.
    std::shared_ptr<rofile> file;
    uint64_t size = 0;
    std::string filename;
    bool download = false;
};

// A kanji drawn by hand: its strokes in the order drawn, each the points
// of the pen in a box of width by height (x to the right, y down).
struct webink {
    int width = 0, height = 0;
    std::vector<std::vector<std::pair<int, int>>> strokes;
};
// What the page's handwritten kanji are read by: at most n characters (each
// UTF-8), the likeliest first. Called from any number of threads at once.
using webrecognizer = std::function<std::vector<std::string>(const webink &ink, size_t n)>;
// What a handwriting request may hold, and the candidates it answers (of
// those the recognizer offers, the ones the kanji dictionary holds).
constexpr size_t webinkstrokes = 64, webinkpoints = 1024;
constexpr int webinksize = 4096;
constexpr size_t webcandidates = 10, webrecognized = 100;

// What the server adds to the dictionary's answers.
struct webextras {
    // Where the page sends study cards: AnkiConnect's origin
    // (http://127.0.0.1:8765); empty: the page offers none.
    std::string anki;
    // Reads handwritten kanji; empty when there is no model to read them.
    webrecognizer recognize;
};

// Readies the answers for the dictionary of settings (options and the
// external-character table applied): terms taken as UTF-8, the files kept
// open from one request to the next, what the dictionary holds found. -1
// when its directories hold neither the main text nor the kanji dictionary.
// Called before the server starts, as webclose after it has stopped.
int webopen(webextras extras = {});
// Closes what the answers kept open and forgets what webopen found.
void webclose();

// The answer to a GET of path (decoded) with its parameters; safe to call
// from any number of threads at once.
webreply webanswer(std::string_view path, const webparams &params);

// Whether a request whose Host header is host may be answered by a server
// on the loopback address at port: only names of the loopback itself, so
// that a page of another site that has its name resolve to 127.0.0.1 is
// not answered.
bool webhostok(std::string_view host, int port);

// How the sessions were used since webopen: the requests that took one,
// the time they waited to get it and the time they held it (summed over
// requests that ran at once). /api/lock answers the same.
struct weblockstats {
    uint64_t requests = 0, waitns = 0, heldns = 0;
};
weblockstats weblockstatsnow();
