// webload: a bounded load on kotomaru-web for the benchmarks: a number of
// requests, taken in turn from a list of paths, sent by a number of
// connections at once (each with its own thread and keep-alive
// connection); it stops when they are done and reports the throughput
// and the latencies, and how many failed.
//
// Compiled with UTF-8 literals, as the HTTP library's header needs.
#include <httplib.h>

#include "base/fileio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char usagetext[] =
    "usage: webload -u http://HOST:PORT -f PATHS [-n REQUESTS] [-c CONNECTIONS]\n"
    "Sends REQUESTS GET requests (default 20000), the paths of the file PATHS\n"
    "in turn, over CONNECTIONS connections at once (default 32), then prints one\n"
    "line: requests, failures, seconds, requests per second and the latencies in\n"
    "milliseconds (p50, p90, p99, max). Exit status 0 when none failed, 1 when\n"
    "some did, 2 for bad usage.\n";

// Status 2 is kept for bad usage, so a script can tell it from 1, which main returns when requests
// failed.
[[noreturn]] void usage(const char *why) {
    std::fprintf(stderr, "webload: %s\n%s", why, usagetext);
    std::exit(2);
}

using clk = std::chrono::steady_clock;

// Each thread writes to its own element and main reads them after the joins, so these fields need
// no lock.
struct worker {
    std::vector<double> ms; // the latency of each request it sent
    long failed = 0;
    std::string firstfailure;
};

} // namespace

int main(int argc, char **argv) {
    std::string url, pathfile;
    long requests = 20000, conns = 32;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Every option takes a value, so a last argument standing alone stops here and the ++i
        // below stays within argv.
        if (i + 1 >= argc) usage(("missing value after " + a).c_str());
        const std::string v = argv[++i];
        if (a == "-u")
            url = v;
        else if (a == "-f")
            pathfile = v;
        else if (a == "-n")
            requests = std::atol(v.c_str());
        else if (a == "-c")
            conns = std::atol(v.c_str());
        else
            usage(("unknown option " + a).c_str());
    }
    // atol gives 0 for text that is not a number, so "-n abc" is refused here too.
    if (url.empty() || pathfile.empty() || requests < 1 || conns < 1) usage("bad arguments");
    std::vector<std::string> paths;
    std::string text;
    if (loadfile(pathfile.c_str(), text) != 0) usage("cannot read the paths");
    // Blank lines are skipped and a last line without a newline still counts: "/a\n\n/b" gives
    // "/a" and "/b".
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        if (nl > at) paths.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    if (paths.empty()) usage("no paths");

    std::atomic<long> next{0};
    // Sized once before any thread starts: growing it later would move the elements the threads
    // hold by reference.
    std::vector<worker> w(static_cast<size_t>(conns));
    std::vector<std::thread> threads;
    const clk::time_point start = clk::now();
    for (worker &me : w) {
        threads.emplace_back([&, &me = me] {
            httplib::Client cli(url);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            cli.set_connection_timeout(10);
            cli.set_read_timeout(30);
            // The atomic increment gives each number to one thread, so exactly `requests` requests
            // are sent however the threads interleave. With 3 paths, number 7 takes paths[1].
            for (long n; (n = next++) < requests;) {
                const std::string &path = paths[static_cast<size_t>(n) % paths.size()];
                const clk::time_point t0 = clk::now();
                auto res = cli.Get(path);
                const double ms =
                    std::chrono::duration<double, std::milli>(clk::now() - t0).count();
                // Stored before the result is checked, so failed requests, timeouts included,
                // count in the percentiles and the rate.
                me.ms.push_back(ms);
                // A null result means no response came, so it is tested before status and body are
                // read. A 200 with an empty body also fails.
                if (!res || res->status != 200 || res->body.empty()) {
                    if (me.failed++ == 0)
                        me.firstfailure = path + ": " +
                                          (res ? "status " + std::to_string(res->status)
                                               : httplib::to_string(res.error()));
                }
            }
        });
    }
    // The joins must come before the results are read; the time measured runs until the slowest
    // thread ends.
    for (std::thread &t : threads)
        t.join();
    const double secs = std::chrono::duration<double>(clk::now() - start).count();

    std::vector<double> all;
    long failed = 0;
    for (const worker &me : w) {
        all.insert(all.end(), me.ms.begin(), me.ms.end());
        failed += me.failed;
        if (me.failed) std::fprintf(stderr, "webload: failed: %s\n", me.firstfailure.c_str());
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        // The list is sorted and, as requests is at least 1, never empty, so size() - 1 cannot
        // wrap. With 5 samples p50 gives index 2, the middle one.
        const size_t i = std::min(all.size() - 1, static_cast<size_t>(p * all.size()));
        return all[i];
    };
    std::printf(
        "requests %zu failed %ld seconds %.3f rps %.0f p50 %.3f p90 %.3f p99 %.3f max %.3f\n",
        all.size(), failed, secs, all.size() / secs, pct(0.50), pct(0.90), pct(0.99), all.back());
    return failed ? 1 : 0;
}
