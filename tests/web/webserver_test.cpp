// kotomaru-web as a program: the address it prints, the page and the API
// over HTTP, requests that try to leave the dictionary through the URL,
// the host check, what it refuses (methods, long requests), many clients
// at once, its options and exit statuses, and its end on a signal; and
// over raw sockets, what a careless or hostile client sends: bodies and
// framings that could be read as another request, heads beyond the limits,
// byte ranges, pipelined requests, slow and idle connections.
//
// Compiled with UTF-8 literals (for the HTTP library's header).
#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <sstream>

#include "mkdict/mkdictutil.h"
#include "support/jsonutil.h"

// Runs the real server binary as a child process and checks it from outside, by its first output
// line, its HTTP answers and its exit status. A server object spawns the child on a port the
// system picks, reads that port from the printed address and hands out clients for it. The tests
// share one compiled sample dictionary, made on first use. A test must check port() before it
// makes a client, since a failed start shows only as port 0. Stopping the server explicitly gives
// its exit status; otherwise the destructor ends it.
extern char **environ;

namespace {

std::string webbin() {
    return KOTOMARU_WEB_BIN;
}

// The sample dictionary, compiled once.
const std::string &sampledict() {
    // Static, so that the directory outlives the tests that serve from it.
    static tempdir t;
    static std::string dir = [] {
        std::string d = t.path() + "/dict";
        runresult r =
            mkdict({"-q", "-o", d, std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt"});
        // EXPECT and not ASSERT: the lambda returns a value, and ASSERT works only in functions
        // returning void.
        EXPECT_EQ(r.status, 0) << r.out;
        // traversalrefused looks for this text in the response bodies.
        t.write("secret.txt", "outside the dictionary");
        return d;
    }();
    return dir;
}

// The server running in the background until the object goes (SIGTERM);
// its first line says where it serves.
class server {
  public:
    explicit server(std::vector<std::string> args, const std::vector<std::string> &env = {}) {
        int out[2];
        // Leaves port_ at 0 and pid_ at -1, so the caller's port check fails and stop() has
        // nothing to signal.
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // Goes in before the pointers below are taken, since an insertion moves the strings they
        // point into.
        args.insert(args.begin(), webbin());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The caller's variables, then this process's environment without its KOTOMARU, so that a
        // setting of the user running the tests can't change the result.
        std::vector<std::string> envs = env;
        for (char **e = environ; *e; e++)
            if (std::string_view(*e).rfind("KOTOMARU=", 0) != 0) envs.push_back(*e);
        std::vector<char *> envp;
        for (std::string &e : envs)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // On failure the child's pid is unspecified, and stop() must not signal a stray process.
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // With this end still open here, read() would never report the end of the output if the
        // child died early.
        close(out[1]);
        out_ = out[0];
        // Up to 20 s for the address line (a sanitised build starts slowly).
        for (int waited = 0; waited < 200 && line_.find('\n') == std::string::npos; waited++) {
            pollfd p{out_, POLLIN, 0};
            // A timeout uses up one of the 200 tries of 100 ms each.
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            // End of output: the child has gone or closed it, and no address will come.
            if (n <= 0) break;
            line_.append(buf, static_cast<size_t>(n));
        }
        const size_t at = line_.find("http://127.0.0.1:");
        if (at != std::string::npos) port_ = std::atoi(line_.c_str() + at + 17);
    }
    // Does nothing after an explicit stop(), which sets pid_ to -1.
    ~server() { stop(SIGTERM); }
    // A copy would signal and reap the same child a second time.
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    int port() const { return port_; }
    const std::string &line() const { return line_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        // Sends paths exactly as the tests spell them; the client's own encoding would alter the
        // escapes that traversalrefused is about.
        c.set_url_encode(false);
        c.set_read_timeout(20);
        return c;
    }
    // Sends sig and waits: the exit status, or -1.
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        // Closed only after the child has ended, so that it never writes to a pipe without a
        // reader.
        close(out_);
        // Death by the signal itself gives -1, so a test that expects 0 shows that the server
        // handled the signal and left normally.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string line_;
};

using clk = std::chrono::steady_clock;

long msince(clk::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t).count());
}

// An answer as it came over the connection.
struct rawanswer {
    int status = 0;
    std::map<std::string, std::string> fields; // names in lower case
    std::string body;
};

// A connection of its own to the server, from a loopback address of the
// test's choosing (all of 127.0.0.0/8 is the loopback), so that the server
// sees clients of several addresses.
class rawconn {
  public:
    rawconn(int port, const char *from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ok_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~rawconn() { close(fd_); }
    rawconn(const rawconn &) = delete;
    rawconn &operator=(const rawconn &) = delete;

    bool ok() const { return ok_; }
    bool send(std::string_view s) {
        while (!s.empty()) {
            const ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            s.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Waits up to ms for what comes next and takes it.
    void readonce(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (closed_ || poll(&p, 1, std::max(ms, 0)) <= 0) return;
        char buf[65536];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            closed_ = true;
        else
            in_.append(buf, static_cast<size_t>(n));
    }
    // Reads for up to ms, or until the server has closed (closed() then).
    void readfor(int ms) {
        const clk::time_point start = clk::now();
        do
            readonce(static_cast<int>(ms - msince(start)));
        while (!closed_ && msince(start) < ms);
        // What has come already, however short ms was.
        for (size_t had = SIZE_MAX; !closed_ && had != in_.size();) {
            had = in_.size();
            readonce(0);
        }
    }
    // Reads until n answers have come (a body for each but the HEAD ones
    // heads names), the server has closed, or ms have passed.
    std::vector<rawanswer> answers(size_t n, int ms = 5000, std::vector<bool> heads = {}) {
        std::vector<rawanswer> got;
        const clk::time_point start = clk::now();
        size_t at = 0;
        for (;;) {
            while (got.size() < n) {
                const size_t end = in_.find("\r\n\r\n", at);
                if (end == std::string::npos) break;
                rawanswer a;
                std::istringstream lines(in_.substr(at, end - at));
                std::string line;
                std::getline(lines, line);
                if (line.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(line.c_str() + 9);
                while (std::getline(lines, line)) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    const size_t colon = line.find(": ");
                    std::string name = line.substr(0, colon);
                    for (char &c : name)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    a.fields[name] = line.substr(colon + 2);
                }
                const bool head = got.size() < heads.size() && heads[got.size()];
                const size_t len = head ? 0 : std::stoul("0" + a.fields["content-length"]);
                if (in_.size() < end + 4 + len) break;
                a.body = in_.substr(end + 4, len);
                at = end + 4 + len;
                got.push_back(std::move(a));
            }
            if (got.size() == n || closed_ || msince(start) >= ms) break;
            readonce(static_cast<int>(ms - msince(start)));
        }
        in_.erase(0, at);
        return got;
    }
    bool closed() const { return closed_; }
    // What came and was not taken as an answer.
    const std::string &rest() const { return in_; }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
    std::string in_;
};

std::string host(const server &s) {
    return "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
}

} // namespace

TEST(webserver, servesthepageandtheapi) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    EXPECT_EQ(s.line(), "kotomaru-web: serving the dictionary at http://127.0.0.1:" +
                            std::to_string(s.port()) + "/\n");
    httplib::Client c = s.client();
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"),
              std::string::npos);
    EXPECT_NE(page->body.find("<script src=\"/app.js\""), std::string::npos);
    // The page talks to this server and to AnkiConnect (127.0.0.1:8765
    // unless told otherwise) only.
    EXPECT_NE(page->get_header_value("Content-Security-Policy")
                  .find("connect-src 'self' http://127.0.0.1:8765;"),
              std::string::npos);
    auto js = c.Get("/app.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(js->get_header_value("X-Content-Type-Options"), "nosniff");
    // A view's URL is the page itself.
    auto view = c.Get("/?q=koto*&e=1.83");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->body, page->body);

    auto res = c.Get("/api/search?q=koto%2A&mode=headwords");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    json j = json::parse(res->body);
    EXPECT_EQ(j.at("result").at("count"), 3);
    res = c.Get("/api/search?q=%E3%81%93%E3%81%A8%E3%81%B0"); // ことば
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body).at("result").at("results")[0].at("headword"),
              "ことば【言葉】");

    auto fig = c.Get("/media/1/maru.fif");
    ASSERT_TRUE(fig);
    EXPECT_EQ(fig->status, 200);
    EXPECT_EQ(fig->body, "placeholder figure: a circle (maru)\n");
    EXPECT_EQ(fig->get_header_value("Content-Type"), "image/fif");
    EXPECT_EQ(fig->get_header_value("Content-Disposition"), "attachment; filename=\"maru.fif\"");
    EXPECT_EQ(fig->get_header_value("Content-Security-Policy"), "default-src 'none'; sandbox");
    EXPECT_EQ(s.stop(SIGTERM), 0);
}

// The URL is decoded before it is looked at; no spelling of a way out of
// the dictionary, or to one of its files that is no multimedia file, is
// answered with a file.
TEST(webserver, traversalrefused) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    httplib::Client c = s.client();
    // Plain and percent-encoded dots, slashes and backslashes, an absolute path, a NUL before a
    // second suffix, and the dictionary's own index and data files.
    const std::vector<std::string> paths = {
        "/../../../../etc/passwd",
        "/media/../../../etc/passwd",
        "/media/1/../../../secret.txt",
        "/media/1/..%2F..%2F..%2Fsecret.txt",
        "/media/1/%2e%2e%2f%2e%2e%2f%2e%2e%2fsecret.txt",
        "/media/1/..%5C..%5Csecret.txt",
        "/media/1/%2Fetc%2Fpasswd",
        "/media/1/maru.fif%00.txt",
        "/media/1/../../index/db100000.idx",
        "/media/1/..%2F..%2Findex%2Fdb100000.idx",
        "/media/3/..%2Fknj%2Fyama.mov",
        "/media/%2E%2E/1/maru.fif",
        "/api/../media/1/../../data/dh01.dat",
        "/app.js/../../secret.txt",
        "/%2e%2e/%2e%2e/secret.txt",
    };
    for (const std::string &p : paths) {
        auto r = c.Get(p);
        // A refusal must still be an HTTP answer, not a dropped connection.
        ASSERT_TRUE(r) << p;
        // Which refusal it is doesn't matter here, only that it is no success.
        EXPECT_NE(r->status, 200) << p;
        EXPECT_EQ(r->body.find("outside the dictionary"), std::string::npos) << p;
        // Figures are sent with this header, as the test above checks, so its absence is a second
        // sign that no file was served.
        EXPECT_EQ(r->get_header_value("Content-Disposition"), "") << p;
    }
    // The same file that one refused path reaches by a detour is served by its plain path, so the
    // refusals don't come from a missing file.
    auto ok = c.Get("/media/3/yama.mov");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

TEST(webserver, refusesotherhostsmethodsandlongrequests) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    httplib::Client c = s.client();
    auto r = c.Get("/api/info", {{"Host", "evil.example:" + std::to_string(s.port())}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    r = c.Get("/api/info", {{"Host", "localhost:" + std::to_string(s.port())}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    r = c.Post("/api/search?q=koto", "q=koto", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
    r = c.Get("/api/search?q=" + std::string(9000, 'a'));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 414);
    // A URL of 14 + 300 = 314 characters gets the same status as the one of 9014 above.
    r = c.Get("/api/search?q=" + std::string(300, 'a'));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 414);
}

TEST(webserver, manyclientsatonce) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    const std::vector<std::string> paths = {
        "/api/search?q=koto%2A&mode=headwords",
        "/api/search?q=maru",
        "/api/search?q=kawa&m=2",
        "/api/search?q=%2F3%2Fyama&m=2",
        "/api/text?m=6",
        "/media/1/maru.fif",
        "/api/search?q=1.83",
        "/",
    };
    // Reference answers, fetched by one client before the threads start and only read by them.
    std::vector<std::string> want;
    {
        httplib::Client c = s.client();
        for (const std::string &p : paths) {
            auto r = c.Get(p);
            // Status and body in one string, so that one comparison covers both; "none" matches no
            // real answer, which starts with its status.
            want.push_back(r ? std::to_string(r->status) + r->body : "none");
        }
    }
    constexpr int clients = 16, rounds = 30;
    // One int for each thread, so the counts need no lock.
    std::vector<int> wrong(clients, 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < clients; t++)
        ts.emplace_back([&, t] {
            httplib::Client c = s.client();
            // Each client keeps its connection through its 30 rounds, so the server has many open
            // at once.
            c.set_keep_alive(true);
            for (int n = 0; n < rounds; n++) {
                // Staggers the clients: client 3 starts at path 3 and comes back to path 0 in
                // round 5, so different requests overlap.
                const size_t k = static_cast<size_t>(n + t) % paths.size();
                auto r = c.Get(paths[k]);
                if (!r || std::to_string(r->status) + r->body != want[k])
                    wrong[static_cast<size_t>(t)]++;
            }
        });
    // The counts may be read only after the join.
    for (std::thread &t : ts)
        t.join();
    for (int t = 0; t < clients; t++)
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "client " << t;
    EXPECT_EQ(s.stop(SIGINT), 0);
}

TEST(webserver, optionsandstatuses) {
    const std::string bin = webbin();
    struct badcase {
        const char *name;
        std::vector<std::string> args;
        const char *says;
    };
    tempdir empty;
    const std::vector<badcase> cases = {
        {"no dictionary path", {"--port", "0"}, "no dictionary path"},
        {"an unknown option", {"-d", sampledict(), "--bogus"}, "unknown argument --bogus"},
        {"a port too large", {"-d", sampledict(), "--port", "70000"}, "bad port"},
        {"a port without its number", {"-d", sampledict(), "--port"}, "--port needs a value"},
        {"an option of kotomaru's other than -d and -g", {"-d", sampledict(), "-x"}, "unknown"},
        {"a search term", {"-d", sampledict(), "term"}, "unknown argument term"},
        {"a directory without a dictionary",
         {"-d", empty.path(), "--port", "0"},
         "no dictionary in the path"},
        {"AnkiConnect off the loopback",
         {"-d", sampledict(), "--anki", "192.0.2.1:8765"},
         "AnkiConnect must be on the loopback"},
        {"AnkiConnect without its port",
         {"-d", sampledict(), "--anki", "127.0.0.1"},
         "bad AnkiConnect address"},
        {"AnkiConnect at port 0",
         {"-d", sampledict(), "--anki", "localhost:0"},
         "bad AnkiConnect port"},
        {"no handwriting model named",
         {"-d", sampledict(), "--handwriting="},
         "--handwriting needs a file"},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        runresult r = runwith(bin, c.args, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("kotomaru-web: ") + c.says), std::string::npos) << r.err;
    }
    runresult r = runprogram(bin, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: kotomaru-web", 0), 0u) << r.out;
    // AnkiConnect elsewhere on the loopback, or none; a model that is not
    // there: the page works without handwriting.
    for (const auto &[anki, policy] : std::vector<std::pair<std::string, std::string>>{
             {"localhost:9000", "connect-src 'self' http://localhost:9000;"},
             {"none", "connect-src 'self';"}}) {
        server a({"-d", sampledict(), "--port", "0", "--anki", anki, "--handwriting",
                  empty.path() + "/none.model"});
        ASSERT_GT(a.port(), 0) << a.line();
        httplib::Client c = a.client();
        auto page = c.Get("/");
        ASSERT_TRUE(page);
        EXPECT_NE(page->get_header_value("Content-Security-Policy").find(policy), std::string::npos)
            << anki;
        auto info = c.Get("/api/info");
        ASSERT_TRUE(info);
        const json i = json::parse(info->body);
        EXPECT_EQ(i.at("anki"), anki == "none" ? "" : "http://" + anki);
        // A model that is not there: no handwriting, the rest as ever.
        EXPECT_EQ(i.at("features"), json::parse(R"(["deinflect","scan"])"));
        EXPECT_EQ(a.stop(SIGTERM), 0);
    }
    r = runprogram(bin, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("kotomaru-web 1.0 ", 0), 0u) << r.out;
    // Standard output that cannot be written is a failure, said on standard
    // error; at the start nothing is served then (nobody would learn where).
    // A server that serves all the same is stopped after 20 s.
    runhow full;
    full.outfile = "/dev/full";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"},
          std::vector<std::string>{"-d", sampledict(), "--port", "0"}}) {
        std::vector<std::string> a = {"-c", "exec timeout 20 \"$0\" \"$@\"", bin};
        a.insert(a.end(), args.begin(), args.end());
        r = runwith("/bin/sh", a, full);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, "kotomaru-web: cannot write to standard output\n") << args[0];
    }

    // The dictionary path from KOTOMARU, as kotomaru takes it (its other
    // options change nothing here); a port in use.
    server s({"--port=0"}, {"KOTOMARU=-d " + sampledict() + " -cu -w40 -l"});
    ASSERT_GT(s.port(), 0) << s.line();
    auto res = s.client().Get("/api/search?q=kotoba");
    ASSERT_TRUE(res);
    json j = json::parse(res->body);
    EXPECT_EQ(j.at("result").at("mode"), "entries");
    EXPECT_EQ(j.at("result").at("count"), 1);
    r = runwith(bin, {"-d" + sampledict(), "--port", std::to_string(s.port())}, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot serve on 127.0.0.1 port"), std::string::npos) << r.err;
}

// No byte of a body is ever read as a request: a body is read and dropped
// (up to 4 KiB), and a request whose framing could be read two ways is
// refused and its connection closed.
TEST(webserver, bodiesandframing) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    const std::string h = host(s);
    const std::string inner = "GET /api/lock HTTP/1.1\r\n" + h + "\r\n";
    const std::string len = "Content-Length: " + std::to_string(inner.size()) + "\r\n";
    const std::string next = "GET /api/search?q=maru HTTP/1.1\r\n" + h + "\r\n";
    struct framingcase {
        const char *name;
        std::string bytes;
        std::vector<int> statuses; // the answers, in order
        bool closes;
    };
    const std::vector<framingcase> cases = {
        {"a GET whose body is a request",
         "GET /api/info HTTP/1.1\r\n" + h + len + "\r\n" + inner + next,
         {200, 200},
         false},
        {"a POST whose body is a request",
         "POST /api/info HTTP/1.1\r\n" + h + len + "\r\n" + inner + next,
         {405, 200},
         false},
        {"a chunked body",
         "GET /api/info HTTP/1.1\r\n" + h +
             "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" + next,
         {200, 200},
         false},
        {"a body of 4 KiB",
         "GET /api/info HTTP/1.1\r\n" + h + "Content-Length: 4096\r\n\r\n" +
             std::string(4096, 'x') + next,
         {200, 200},
         false},
        {"a body over 4 KiB",
         "GET /api/info HTTP/1.1\r\n" + h + "Content-Length: 4097\r\n\r\n" + std::string(4097, 'x'),
         {413},
         true},
        {"two differing lengths",
         "GET /api/info HTTP/1.1\r\n" + h + "Content-Length: 0\r\n" + len + "\r\n" + inner,
         {400},
         true},
        {"a POST with two differing lengths",
         "POST /api/info HTTP/1.1\r\n" + h + len + "Content-Length: 0\r\n\r\n" + inner,
         {400},
         true},
        {"a list of lengths",
         "GET /api/info HTTP/1.1\r\n" + h + "Content-Length: 0, " + std::to_string(inner.size()) +
             "\r\n\r\n" + inner,
         {400},
         true},
        {"a length and a chunked body",
         "GET /api/info HTTP/1.1\r\n" + h + len + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
             inner,
         {400},
         true},
        {"a chunked body and a length",
         "GET /api/info HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n" + len + "\r\n" + inner,
         {400},
         true},
    };
    for (const framingcase &c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = json::parse(s.client().Get("/api/lock")->body).at("requests");
        rawconn r(s.port());
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.send(c.bytes));
        std::vector<rawanswer> got = r.answers(c.statuses.size(), 3000);
        // Nothing more comes: no answer to a request made of a body.
        r.readfor(c.closes ? 3000 : 200);
        std::vector<int> statuses;
        for (const rawanswer &a : got)
            statuses.push_back(a.status);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(r.rest(), "");
        // Only the searches of the requests answered took the core's lock.
        const uint64_t after = json::parse(s.client().Get("/api/lock")->body).at("requests");
        EXPECT_EQ(after - before, c.statuses.size() > 1 ? 1u : 0u);
        if (c.closes) {
            EXPECT_TRUE(r.closed());
            EXPECT_EQ(got.back().fields["connection"], "close");
        } else {
            EXPECT_FALSE(r.closed());
        }
    }
}

// The head is bounded: 16 KiB, 100 field lines.
TEST(webserver, headlimits) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    auto lines = [](int n, size_t len) {
        std::string out;
        for (int i = 0; i < n; i++)
            out += "X-Filler-" + std::to_string(i) + ": " + std::string(len, 'a') + "\r\n";
        return out;
    };
    struct limitcase {
        const char *name;
        std::string fields;
        int status;
    };
    const std::vector<limitcase> cases = {
        {"within the limits", lines(90, 100), 200},
        {"more than 16 KiB", lines(3, 8000), 431},
        {"more than 100 lines", lines(101, 1), 431},
    };
    for (const limitcase &c : cases) {
        SCOPED_TRACE(c.name);
        rawconn r(s.port());
        ASSERT_TRUE(r.ok());
        r.send("GET /api/info HTTP/1.1\r\n" + host(s) + c.fields);
        // A client that goes on sending after the refusal gets nothing more.
        if (c.status != 200) r.send(lines(1000, 8000));
        r.send("\r\n");
        const std::vector<rawanswer> got = r.answers(1, 3000);
        r.readfor(c.status != 200 ? 3000 : 200);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].status, c.status);
        EXPECT_EQ(r.rest(), "");
        EXPECT_EQ(r.closed(), c.status != 200);
    }
}

// Byte ranges of a file: one range is 206, several are the whole file once,
// one past the end 416; two Host fields are 400; pipelined requests are
// answered in order; the connection closes right after a 400.
TEST(webserver, rangeshostsandpipelining) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    const std::string file = "placeholder figure: a circle (maru)\n"; // /media/1/maru.fif
    std::string many = "bytes=0-";
    for (int i = 1; i < 100; i++)
        many.append(",").append(std::to_string(i)).append("-");
    struct rangecase {
        std::string range;
        int status;
        std::string body;
        const char *contentrange; // null: none
    };
    const std::vector<rangecase> cases = {
        {"bytes=0-10", 206, file.substr(0, 11), "bytes 0-10/36"},
        {"bytes=30-", 206, file.substr(30), "bytes 30-35/36"},
        {"bytes=-6", 206, file.substr(30), "bytes 30-35/36"},
        {"bytes=0-1000", 206, file, "bytes 0-35/36"},
        {"bytes=0-1,4-5", 200, file, nullptr},
        {many, 200, file, nullptr},
        {"bytes=36-", 416, "{\"error\":\"range not satisfiable\"}", "bytes */36"},
        {"lines=1-2", 200, file, nullptr},
    };
    for (const rangecase &c : cases) {
        SCOPED_TRACE(c.range.substr(0, 40));
        rawconn r(s.port());
        ASSERT_TRUE(r.ok());
        r.send("GET /media/1/maru.fif HTTP/1.1\r\n" + host(s) + "Range: " + c.range + "\r\n\r\n");
        std::vector<rawanswer> got = r.answers(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].status, c.status);
        EXPECT_EQ(got[0].body, c.body);
        const std::string cr =
            got[0].fields.count("content-range") ? got[0].fields["content-range"] : "(none)";
        EXPECT_EQ(cr, c.contentrange ? c.contentrange : "(none)");
    }

    // Three requests in one segment, a HEAD among them: three answers, in order.
    rawconn p(s.port());
    ASSERT_TRUE(p.ok());
    const std::string h = host(s);
    p.send("GET /api/search?q=maru HTTP/1.1\r\n" + h + "\r\nHEAD /media/1/maru.fif HTTP/1.1\r\n" +
           h + "Range: bytes=0-3\r\n\r\nGET /media/1/maru.fif HTTP/1.1\r\n" + h + "\r\n");
    std::vector<rawanswer> got = p.answers(3, 5000, {false, true, false});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].status, 200);
    EXPECT_NE(got[0].body.find("\"count\""), std::string::npos);
    EXPECT_EQ(got[1].status, 206);
    EXPECT_EQ(got[1].fields["content-length"], "4");
    EXPECT_EQ(got[1].body, "");
    EXPECT_EQ(got[2].status, 200);
    EXPECT_EQ(got[2].body, file);
    EXPECT_FALSE(p.closed());

    // Two Host fields: 400, and the connection is closed at once.
    rawconn d(s.port());
    ASSERT_TRUE(d.ok());
    const clk::time_point sent = clk::now();
    d.send("GET /api/info HTTP/1.1\r\n" + h +
           "Host: evil.example\r\n\r\nGET /api/info HTTP/1.1\r\n" + h + "\r\n");
    got = d.answers(1, 3000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 400);
    d.readfor(3000);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.rest(), "");
    EXPECT_LT(msince(sent), 1000);
}

// Slow and idle clients hold no one up: with 200 connections open that
// trickle a head a line a second, fresh requests are answered at once; a
// head not complete 5 s after its first byte is refused with 408 however
// steadily its lines come, an idle connection closes after 5 s, and one
// address gets at most 64 connections.
TEST(webserver, slowclients) {
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    const clk::time_point start = clk::now();
    std::vector<std::unique_ptr<rawconn>> slow;
    for (int i = 0; i < 200; i++) {
        const std::string from = "127.0.0." + std::to_string(2 + i / 50);
        slow.push_back(std::make_unique<rawconn>(s.port(), from.c_str()));
        ASSERT_TRUE(slow.back()->ok()) << i;
        slow.back()->send("GET /api/info HTTP/1.1\r\n");
    }
    rawconn idle(s.port(), "127.0.0.6");
    ASSERT_TRUE(idle.ok());

    // One address over its bound: the connections beyond 64 are closed as
    // they come.
    std::vector<std::unique_ptr<rawconn>> many;
    for (int i = 0; i < 70; i++)
        many.push_back(std::make_unique<rawconn>(s.port(), "127.0.0.7"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int refused = 0;
    for (auto &c : many) {
        c->readfor(0);
        refused += c->closed();
    }
    EXPECT_EQ(refused, 6);

    std::vector<long> latencies;
    for (int second = 1; second <= 4; second++) {
        while (msince(start) < second * 1000L) {
            const clk::time_point t = clk::now();
            rawconn fresh(s.port());
            ASSERT_TRUE(fresh.ok());
            fresh.send("GET /api/info HTTP/1.1\r\n" + host(s) + "\r\n");
            std::vector<rawanswer> got = fresh.answers(1, 3000);
            latencies.push_back(msince(t));
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].status, 200);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        for (auto &c : slow)
            c->send("X-Line-" + std::to_string(second) + ": still coming\r\n");
    }
    ASSERT_GE(latencies.size(), 10u);
    std::string all;
    for (long ms : latencies)
        all += " " + std::to_string(ms);
    EXPECT_LT(*std::max_element(latencies.begin(), latencies.end()), 100)
        << "the fresh requests took (ms):" << all;

    // 5 s after their first byte, every trickled head is refused.
    int timedout = 0;
    for (auto &c : slow) {
        const long left = 6500 - msince(start);
        std::vector<rawanswer> got = c->answers(1, static_cast<int>(std::max(left, 0L)));
        c->readfor(static_cast<int>(std::max(6500 - msince(start), 0L)));
        if (got.size() == 1 && got[0].status == 408 && c->closed()) timedout++;
    }
    EXPECT_EQ(timedout, 200);
    EXPECT_GE(msince(start), 4900);
    idle.readfor(static_cast<int>(std::max(6500 - msince(start), 0L)));
    EXPECT_TRUE(idle.closed());
    EXPECT_EQ(idle.rest(), "");
}

// The handwriting of the page read by zinnia with Debian's model (which
// tools/deps.sh installs): the kanji for mountain (U+5C71) drawn as the page sends it is among the
// first candidates, all of them kanji the sample's kanji dictionary holds.
TEST(webserver, handwriting) {
    const std::string model = "/usr/share/tegaki/models/zinnia/handwriting-ja.model";
    if (access(model.c_str(), R_OK) != 0) GTEST_SKIP() << "no model: " << model;
    server s({"-d", sampledict(), "--port", "0"});
    ASSERT_GT(s.port(), 0) << s.line();
    httplib::Client c = s.client();
    auto info = c.Get("/api/info");
    ASSERT_TRUE(info);
    EXPECT_EQ(json::parse(info->body).at("features"),
              json::parse(R"(["handwriting","deinflect","scan"])"));
    auto res = c.Get("/api/handwriting?w=300&h=300&s=" +
                     httplib::detail::encode_query_param(
                         "[[150,40,150,250],[60,110,60,250,240,250],[240,110,240,250]]"));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const json got = json::parse(res->body).at("candidates");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], u8s(u8"\u5c71")) << got.dump();
    for (const json &k : got) {
        auto held = c.Get("/api/search?m=2&mode=headwords&q=" +
                          httplib::detail::encode_query_param(k.get<std::string>()));
        ASSERT_TRUE(held);
        EXPECT_GT(json::parse(held->body).at("result").at("count"), 0) << k;
    }
    EXPECT_EQ(s.stop(SIGTERM), 0);
}
