// kotomaru-web as a program: the address it prints, the page and the API
// over HTTP, requests that try to leave the dictionary through the URL,
// the host check, what it refuses (methods, long requests), many clients
// at once, its options and exit statuses, and its end on a signal.
//
// Compiled with UTF-8 literals (for the HTTP library's header).
#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "mkdict/mkdictutil.h"
#include "support/jsonutil.h"

extern char **environ;

namespace {

std::string webbin() {
    return KOTOMARU_WEB_BIN;
}

// The sample dictionary, compiled once.
const std::string &sampledict() {
    static tempdir t;
    static std::string dir = [] {
        std::string d = t.path() + "/dict";
        runresult r =
            mkdict({"-q", "-o", d, std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt"});
        EXPECT_EQ(r.status, 0) << r.out;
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
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        args.insert(args.begin(), webbin());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envs = env;
        for (char **e = environ; *e; e++)
            if (std::string_view(*e).rfind("KOTOMARU=", 0) != 0) envs.push_back(*e);
        std::vector<char *> envp;
        for (std::string &e : envs)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        out_ = out[0];
        // Up to 20 s for the address line (a sanitised build starts slowly).
        for (int waited = 0; waited < 200 && line_.find('\n') == std::string::npos; waited++) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            line_.append(buf, static_cast<size_t>(n));
        }
        const size_t at = line_.find("http://127.0.0.1:");
        if (at != std::string::npos) port_ = std::atoi(line_.c_str() + at + 17);
    }
    ~server() { stop(SIGTERM); }
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    int port() const { return port_; }
    const std::string &line() const { return line_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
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
        close(out_);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string line_;
};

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
        ASSERT_TRUE(r) << p;
        EXPECT_NE(r->status, 200) << p;
        EXPECT_EQ(r->body.find("outside the dictionary"), std::string::npos) << p;
        EXPECT_EQ(r->get_header_value("Content-Disposition"), "") << p;
    }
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
    std::vector<std::string> want;
    {
        httplib::Client c = s.client();
        for (const std::string &p : paths) {
            auto r = c.Get(p);
            want.push_back(r ? std::to_string(r->status) + r->body : "none");
        }
    }
    constexpr int clients = 16, rounds = 30;
    std::vector<int> wrong(clients, 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < clients; t++)
        ts.emplace_back([&, t] {
            httplib::Client c = s.client();
            c.set_keep_alive(true);
            for (int n = 0; n < rounds; n++) {
                const size_t k = static_cast<size_t>(n + t) % paths.size();
                auto r = c.Get(paths[k]);
                if (!r || std::to_string(r->status) + r->body != want[k])
                    wrong[static_cast<size_t>(t)]++;
            }
        });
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
