// The server's connections. Each one is in one state at a time:
//
//   reading   its next request arriving (polled for input); the idle
//             deadline until a byte of it has come, then the request's
//   writing   its answer going out (polled for output), the write
//             deadline renewed by every bit the client takes
//   lingering after an answer that closes the connection: the server has
//             shut its side and drops what still comes, for a moment,
//             so that the client reads the answer before the connection
//             goes (closing on unread input would reset it)
//
// Sockets are this file's domain, as the dictionary's files are the system
// interface's (base/sysio.h).
#include "kotomaru-web/httpserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "base/sysio.h"

namespace {

constexpr uint64_t second = 1000000000;
// What lingering drops at most, and for how long.
constexpr size_t lingermax = 65536;
constexpr uint64_t lingerns = 2 * second;
// A file goes out in pieces of this size.
constexpr size_t filepiece = 65536;
// Input held for one request: more than its head and its body may have,
// so that the reading of them refuses a request before this is reached.
constexpr size_t inputmax = httpheadmax + httpchunkedmax + 1;

const char *reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

// The message of a refusal the server makes itself.
std::string_view refusal(int status) {
    switch (status) {
    case 408:
        return "request not complete in time";
    case 413:
        return "request body too large";
    case 414:
        return "request target too long";
    case 431:
        return "request head too large";
    case 501:
        return "transfer coding not supported";
    case 505:
        return "HTTP version not supported";
    default:
        return "bad request";
    }
}

// The Date field's value, made once a second.
std::string httpdate() {
    thread_local std::time_t made = 0;
    thread_local char text[64];
    const std::time_t now = std::time(nullptr);
    if (now != made) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        made = now;
    }
    return text;
}

// Whether bytes that came hold the start of a request, more than the empty
// lines that the reading of a head passes over.
bool requestbytes(std::string_view s) {
    return s.find_first_not_of("\r\n") != std::string_view::npos;
}

enum class cstate : uint8_t { reading, writing, lingering };

struct conn {
    uint64_t id = 0;
    int fd = -1;
    std::string addr;
    cstate state = cstate::reading;
    uint64_t deadline = 0;
    bool started = false; // a byte of the request being read has come (requestbytes)
    std::string in;       // bytes received and not yet taken
    size_t seen = 0;      // of them, those looked at for the end of a line
    // The request whose head has been read, waiting for its body.
    bool havehead = false;
    httphead head;
    size_t headlen = 0;
    // The answer being written: out from outat, then the file's bytes
    // from fileat to fileend.
    std::string out;
    size_t outat = 0;
    std::shared_ptr<rofile> file;
    uint64_t fileat = 0, fileend = 0;
    bool closeafter = false;
    size_t dropped = 0; // while lingering
};

// An answer made ready to be sent.
struct prepared {
    std::string out;
    std::shared_ptr<rofile> file;
    uint64_t fileat = 0, fileend = 0;
    bool closeafter = false;
};

} // namespace

httpanswer httperror(int status, std::string_view msg) {
    httpanswer a;
    a.status = status;
    a.type = "application/json";
    a.body = "{\"error\":\"";
    a.body += msg;
    a.body += "\"}";
    return a;
}

// The connections are shared out among threads (loops), each of which polls
// its own, reads their requests, makes each answer itself and writes it
// back. Handing a request to another thread and its answer back cost more
// than most answers take to make (two wake-ups of a thread for a lookup of
// a few microseconds), so a loop does the work; there are as many loops as
// cores, and at least httploopsleast, so that a long search holds up only
// the connections of its own loop, a few of all. What bounds connections
// (per client address, in all) is the whole server's.
struct httpserver::impl {
    struct loop;

    int listenfd = -1;
    int stopwake[2] = {-1, -1}; // written once by stop: every loop polls it
    std::atomic<bool> stopping{false};
    // Out of descriptors: no connection is accepted until one goes.
    std::atomic<bool> acceptpaused{false};
    httphandler handler;
    httpfields fields;
    int connmax = httpconnmax;

    std::mutex addrmu; // over peraddr
    std::map<std::string, int> peraddr;

    std::vector<std::unique_ptr<loop>> loops;

    ~impl() {
        for (int fd : {listenfd, stopwake[0], stopwake[1]})
            if (fd >= 0) ::close(fd);
    }

    // A connection from host may come in (it then counts against the
    // address's bound until leave).
    bool enter(const std::string &host) {
        std::lock_guard<std::mutex> lock(addrmu);
        int &mine = peraddr[host];
        if (mine >= httpperaddress) return false;
        mine++;
        return true;
    }
    void leave(const std::string &host) {
        std::lock_guard<std::mutex> lock(addrmu);
        auto it = peraddr.find(host);
        if (it != peraddr.end() && --it->second <= 0) peraddr.erase(it);
    }

    // The whole answer to a request: its head, its body or its file's range.
    prepared prepare(const httphead &req, httpanswer a, bool closeafter) const {
        prepared p;
        p.closeafter = closeafter;
        httprange range;
        if (a.file && a.status == 200) {
            range = httprangeof(req, a.size);
            if (range.status == 416) {
                httpanswer e = httperror(416, "range not satisfiable");
                e.fields.emplace_back("Content-Range", "bytes */" + std::to_string(a.size));
                a = std::move(e);
            } else if (range.status == 206) {
                a.status = 206;
                a.fields.emplace_back("Content-Range", "bytes " + std::to_string(range.first) +
                                                           "-" + std::to_string(range.last) + "/" +
                                                           std::to_string(a.size));
            }
        }
        uint64_t length = a.file ? a.size : a.fixed.empty() ? a.body.size() : a.fixed.size();
        if (a.status == 206) length = range.last - range.first + 1;
        std::string &o = p.out;
        o.reserve(512 + (a.file ? 0 : length));
        o += "HTTP/1.1 ";
        o += std::to_string(a.status);
        o += ' ';
        o += reason(a.status);
        o += "\r\nDate: ";
        o += httpdate();
        o += "\r\n";
        auto field = [&o](std::string_view name, std::string_view value) {
            o += name;
            o += ": ";
            o += value;
            o += "\r\n";
        };
        if (!a.type.empty()) field("Content-Type", a.type);
        field("Content-Length", std::to_string(length));
        if (a.file) field("Accept-Ranges", "bytes");
        for (const auto &[name, value] : a.fields)
            field(name, value);
        for (const auto &[name, value] : fields)
            field(name, value);
        if (closeafter)
            field("Connection", "close");
        else if (req.minor == 0)
            field("Connection", "keep-alive");
        o += "\r\n";
        if (req.method == "HEAD") return p;
        if (a.file) {
            p.file = std::move(a.file);
            p.fileat = a.status == 206 ? range.first : 0;
            p.fileend = p.fileat + length;
        } else {
            o += a.fixed.empty() ? std::string_view(a.body) : a.fixed;
        }
        return p;
    }
};

struct httpserver::impl::loop {
    loop(impl &s, int i, int max) : srv(s), index(i), connmax(max) {}
    ~loop() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
        for (const auto &[fd, host] : incoming)
            ::close(fd);
    }
    loop(const loop &) = delete;
    loop &operator=(const loop &) = delete;

    impl &srv;
    const int index;
    const int connmax; // this loop's share of the server's connections
    int wake[2] = {-1, -1};
    std::map<uint64_t, std::unique_ptr<conn>> conns;
    uint64_t nextid = 1;
    std::mutex incomingmu; // over incoming
    // Connections the first loop accepted for this one: descriptor and address.
    std::vector<std::pair<int, std::string>> incoming;
    size_t next = 0; // the first loop: whose turn the next connection is

    void notify() {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &b, 1);
    }

    // A connection accepted for this loop.
    void hand(int fd, std::string host) {
        {
            std::lock_guard<std::mutex> lock(incomingmu);
            incoming.emplace_back(fd, std::move(host));
        }
        notify();
    }

    // ------------------------------------------------------------ connections

    void startwriting(conn &c, prepared p, uint64_t now) {
        c.state = cstate::writing;
        c.out = std::move(p.out);
        c.outat = 0;
        c.file = std::move(p.file);
        c.fileat = p.fileat;
        c.fileend = p.fileend;
        c.closeafter = p.closeafter;
        c.deadline = now + httpwritesecs * second;
    }

    // A refusal of the server's own; the connection closes after it.
    void refuse(conn &c, int status, uint64_t now) {
        httphead none;
        none.method = "GET";
        startwriting(c, srv.prepare(none, httperror(status, refusal(status)), true), now);
    }

    // Takes what has come of the request being read: refuses it, waits for
    // more, or answers it.
    void takeinput(conn &c, uint64_t now) {
        if (c.state != cstate::reading || c.in.empty()) return;
        // A head and a chunked body end with a line: they are read again
        // when a line has ended (or when more bytes have come than they may
        // have), not for every byte a client trickles.
        const bool line = c.in.find('\n', c.seen) != std::string::npos;
        c.seen = c.in.size();
        if (!c.havehead) {
            if (!line && c.in.size() <= httpheadmax) return;
            const httpstep st = httpparse(c.in, c.head);
            if (st.status < 0) return;
            if (st.status > 0) return refuse(c, st.status, now);
            c.havehead = true;
            c.headlen = st.len;
        }
        size_t bodylen = 0;
        // A client that waits for a 100 before its body gets the answer
        // instead, and the connection closes after it: what the body would
        // have been is never read as a request.
        const bool skipbody = c.head.expectcontinue && c.head.body != httpbody::none;
        if (c.head.body == httpbody::length && !skipbody) {
            bodylen = static_cast<size_t>(c.head.bodylen);
            if (c.in.size() < c.headlen + bodylen) return;
        } else if (c.head.body == httpbody::chunked && !skipbody) {
            if (!line && c.in.size() - c.headlen <= httpchunkedmax) return;
            const httpstep st = httpchunks(std::string_view(c.in).substr(c.headlen));
            if (st.status < 0) return;
            if (st.status > 0) return refuse(c, st.status, now);
            bodylen = st.len;
        }
        c.in.erase(0, c.headlen + bodylen);
        c.seen = 0;
        c.havehead = false;
        const bool closeafter = !c.head.keepalive || skipbody;
        httpanswer a;
        try {
            a = srv.handler(c.head);
        } catch (const std::exception &) { // out of memory, above all
            a = httperror(500, "internal error");
        }
        startwriting(c, srv.prepare(c.head, std::move(a), closeafter), now);
    }

    // The answer has gone: the next request, or the end.
    void answered(conn &c, uint64_t now) {
        c.file.reset();
        c.out.clear();
        c.out.shrink_to_fit();
        if (c.closeafter) {
            ::shutdown(c.fd, SHUT_WR);
            c.state = cstate::lingering;
            c.deadline = now + lingerns;
            c.in.clear();
            return;
        }
        c.state = cstate::reading;
        c.started = requestbytes(c.in);
        c.deadline = now + (c.started ? httprequestsecs : httpidlesecs) * second;
        takeinput(c, now);
    }

    // false: the connection is to close.
    bool readsome(conn &c, uint64_t now) {
        char buf[16384];
        for (;;) {
            const size_t room = c.state == cstate::lingering
                                    ? sizeof buf
                                    : std::min(sizeof buf, inputmax - c.in.size());
            if (room == 0) {
                refuse(c, 413, now); // no request takes as much
                return true;
            }
            const ssize_t n = ::recv(c.fd, buf, room, 0);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (c.state == cstate::lingering) {
                c.dropped += static_cast<size_t>(n);
                if (c.dropped > lingermax) return false;
                continue;
            }
            if (!c.started && requestbytes(std::string_view(buf, static_cast<size_t>(n)))) {
                c.started = true;
                c.deadline = now + httprequestsecs * second;
            }
            c.in.append(buf, static_cast<size_t>(n));
            takeinput(c, now);
            if (c.state != cstate::reading) return true;
        }
    }

    // false: the connection is to close.
    bool writesome(conn &c, uint64_t now) {
        for (;;) {
            if (c.outat == c.out.size()) {
                if (!c.file || c.fileat >= c.fileend) {
                    // A request pipelined behind it is answered at once.
                    answered(c, now);
                    if (c.state != cstate::writing) return true;
                    continue;
                }
                const size_t n =
                    static_cast<size_t>(std::min<uint64_t>(filepiece, c.fileend - c.fileat));
                c.out.resize(n);
                c.outat = 0;
                if (!c.file->readat(c.fileat, c.out.data(), n)) return false;
                c.fileat += n;
            }
            const ssize_t n =
                ::send(c.fd, c.out.data() + c.outat, c.out.size() - c.outat, MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.outat += static_cast<size_t>(n);
            c.deadline = now + httpwritesecs * second;
        }
    }

    void drop(uint64_t id) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        ::close(it->second->fd);
        srv.leave(it->second->addr);
        conns.erase(it);
        srv.acceptpaused = false;
    }

    // A connection that waits for a request, the one that has waited
    // longest: what goes to make room.
    uint64_t stalest() const {
        uint64_t id = 0, since = UINT64_MAX;
        for (const auto &[cid, c] : conns)
            if (c->state == cstate::reading && !c->havehead && c->deadline < since) {
                since = c->deadline;
                id = cid;
            }
        return id;
    }

    // The first loop accepts every connection and hands them to the loops
    // in turn.
    void acceptsome(uint64_t now) {
        for (int n = 0; n < 64; n++) {
            sockaddr_storage sa{};
            socklen_t len = sizeof sa;
            const int fd = ::accept4(srv.listenfd, reinterpret_cast<sockaddr *>(&sa), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: no more until a connection goes.
                if (errno == EMFILE || errno == ENFILE) srv.acceptpaused = true;
                return;
            }
            char host[INET6_ADDRSTRLEN] = "";
            if (sa.ss_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(sa).sin_addr, host,
                          sizeof host);
            else if (sa.ss_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(sa).sin6_addr, host,
                          sizeof host);
            if (!srv.enter(host)) {
                ::close(fd);
                continue;
            }
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            loop &to = *srv.loops[next++ % srv.loops.size()];
            if (&to == this)
                adopt(fd, host, now);
            else
                to.hand(fd, host);
        }
    }

    // A connection of this loop's from now on.
    void adopt(int fd, const std::string &host, uint64_t now) {
        if (static_cast<int>(conns.size()) >= connmax) {
            const uint64_t old = stalest();
            if (old == 0) {
                srv.leave(host);
                ::close(fd);
                return;
            }
            drop(old);
        }
        auto c = std::make_unique<conn>();
        c->id = nextid++;
        c->fd = fd;
        c->addr = host;
        c->deadline = now + httpidlesecs * second;
        conns.emplace(c->id, std::move(c));
    }

    // Past its deadline: a request not complete is refused, anything else
    // closes.
    void expire(conn &c, uint64_t now, std::vector<uint64_t> &gone) {
        if (c.state == cstate::reading && c.started) {
            refuse(c, 408, now);
            if (writesome(c, now)) return;
        }
        gone.push_back(c.id);
    }

    bool run(const std::function<bool()> &stopnow) {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids, gone;
        while (!srv.stopping && !stopnow()) {
            fds.clear();
            ids.clear();
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({srv.acceptpaused || index > 0 ? -1 : srv.listenfd, POLLIN, 0});
            fds.push_back({srv.stopwake[0], POLLIN, 0});
            uint64_t now = sysclockns(), next = now + second / 10;
            for (const auto &[id, c] : conns) {
                short ev = 0;
                if (c->state == cstate::reading || c->state == cstate::lingering) ev = POLLIN;
                if (c->state == cstate::writing) ev = POLLOUT;
                next = std::min(next, c->deadline);
                if (!ev) continue;
                fds.push_back({c->fd, ev, 0});
                ids.push_back(id);
            }
            const int wait = next > now ? static_cast<int>((next - now + 999999) / 1000000) : 0;
            if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) return false;
            now = sysclockns();
            gone.clear();
            if (fds[0].revents) {
                char buf[256];
                while (::read(wake[0], buf, sizeof buf) > 0) {
                }
                std::vector<std::pair<int, std::string>> handed;
                {
                    std::lock_guard<std::mutex> lock(incomingmu);
                    handed.swap(incoming);
                }
                for (auto &[fd, host] : handed)
                    adopt(fd, host, now);
            }
            for (size_t i = 3; i < fds.size(); i++) {
                if (!fds[i].revents) continue;
                auto it = conns.find(ids[i - 3]);
                if (it == conns.end()) continue;
                conn &c = *it->second;
                bool ok = true;
                if (c.state == cstate::reading || c.state == cstate::lingering)
                    ok = readsome(c, now);
                if (ok && c.state == cstate::writing) ok = writesome(c, now);
                if (!ok) gone.push_back(c.id);
            }
            for (const auto &[id, c] : conns)
                if (c->deadline <= now) expire(*c, now, gone);
            for (uint64_t id : gone)
                drop(id);
            if (fds[1].revents) acceptsome(now);
        }
        return true;
    }
};

httpserver::httpserver() : p_(std::make_unique<impl>()) {
    if (::pipe2(p_->stopwake, O_NONBLOCK | O_CLOEXEC) != 0) p_->stopwake[0] = p_->stopwake[1] = -1;
}

httpserver::~httpserver() {
    stop();
}

int httpserver::listen(const std::string &addr, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *res = nullptr;
    if (::getaddrinfo(addr.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    for (addrinfo *ai = res; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      ai->ai_protocol);
        if (fd < 0) continue;
        // The address may be reused once a server before has gone, but never
        // shared with one that still serves there.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(res);
    if (fd < 0) return -1;
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    p_->listenfd = fd;
    return ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(sa).sin6_port
                                          : reinterpret_cast<sockaddr_in &>(sa).sin_port);
}

bool httpserver::run(httphandler handler, httpfields fields, std::function<bool()> stopnow) {
    impl &p = *p_;
    if (p.listenfd < 0 || p.stopwake[0] < 0) return false;
    p.handler = std::move(handler);
    p.fields = std::move(fields);
    // As many connections as the process may have files, less some for the
    // dictionary's: the limit raised as far as it goes.
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        const rlim_t spare = 256, want = httpconnmax + spare;
        if (rl.rlim_cur < want) {
            rl.rlim_cur = std::min(want, rl.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &rl);
            ::getrlimit(RLIMIT_NOFILE, &rl);
        }
        // A limit below the spare ones leaves the fewest connections.
        const rlim_t left = rl.rlim_cur > spare ? rl.rlim_cur - spare : 0;
        p.connmax = static_cast<int>(std::clamp<rlim_t>(left, 16, httpconnmax));
    }
    // A loop of connections for every core, and a few on a small machine.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int nloops = std::clamp(cores, httploopsleast, httploops);
    for (int i = 0; i < nloops; i++) {
        // (Each loop's share of the connections: together no more than the
        // server's bound, which the process's files may hold.)
        auto l = std::make_unique<impl::loop>(p, i, std::max(1, p.connmax / nloops));
        if (::pipe2(l->wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        p.loops.push_back(std::move(l));
    }
    // The first loop runs here, the others on threads of their own; the
    // first to end (stop, stopnow or a failure) ends them all.
    std::atomic<bool> failed{false};
    auto runloop = [&](impl::loop &l) {
        if (!l.run(stopnow)) failed = true;
        if (!p.stopping.exchange(true)) {
            const char b = 1;
            [[maybe_unused]] const ssize_t n = ::write(p.stopwake[1], &b, 1);
        }
    };
    std::vector<std::thread> others;
    for (size_t i = 1; i < p.loops.size(); i++)
        others.emplace_back([&, i] { runloop(*p.loops[i]); });
    runloop(*p.loops[0]);
    for (std::thread &t : others)
        t.join();
    p.stopping = true;
    for (auto &l : p.loops)
        while (!l->conns.empty())
            l->drop(l->conns.begin()->first);
    p.loops.clear();
    return !failed;
}

void httpserver::stop() {
    if (!p_->stopping.exchange(true) && p_->stopwake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(p_->stopwake[1], &b, 1);
    }
}
