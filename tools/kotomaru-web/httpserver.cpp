// The server's connections. Each one is in one state at a time:
//
//   reading   its next request arriving (polled for input); the idle
//             deadline until a byte of it has come, then the request's
//   working   its request with a worker (not polled: a pipelined request
//             behind it waits in the system's buffer)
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
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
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

enum class cstate : uint8_t { reading, working, writing, lingering };

struct conn {
    uint64_t id = 0;
    int fd = -1;
    std::string addr;
    cstate state = cstate::reading;
    uint64_t deadline = 0;
    bool started = false; // a byte of the request being read has come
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

struct job {
    uint64_t id;
    httphead head;
    bool closeafter;
};

struct finished {
    uint64_t id;
    prepared p;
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

struct httpserver::impl {
    int listenfd = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    httphandler handler;
    httpfields fields;
    int connmax = httpconnmax;

    std::map<uint64_t, std::unique_ptr<conn>> conns;
    std::map<std::string, int> peraddr;
    uint64_t nextid = 1;
    bool acceptpaused = false;

    std::mutex mu;
    std::condition_variable more;
    std::deque<job> jobs;
    std::vector<finished> done;
    std::vector<std::thread> workers;

    ~impl() {
        for (int fd : {listenfd, wake[0], wake[1]})
            if (fd >= 0) ::close(fd);
    }

    void notify() {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &b, 1);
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

    void workerloop() {
        for (;;) {
            job j;
            {
                std::unique_lock<std::mutex> lock(mu);
                more.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                j = std::move(jobs.front());
                jobs.pop_front();
            }
            httpanswer a;
            try {
                a = handler(j.head);
            } catch (const std::exception &) { // out of memory, above all
                a = httperror(500, "internal error");
            }
            prepared p = prepare(j.head, std::move(a), j.closeafter);
            {
                std::lock_guard<std::mutex> lock(mu);
                done.push_back({j.id, std::move(p)});
            }
            notify();
        }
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
        startwriting(c, prepare(none, httperror(status, refusal(status)), true), now);
    }

    // Takes what has come of the request being read: refuses it, waits for
    // more, or hands it to a worker.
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
        c.state = cstate::working;
        const bool closeafter = !c.head.keepalive || skipbody;
        {
            std::lock_guard<std::mutex> lock(mu);
            jobs.push_back({c.id, std::move(c.head), closeafter});
        }
        more.notify_one();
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
        c.started = !c.in.empty();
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
            if (!c.started) {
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
                    answered(c, now);
                    return true;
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
        if (--peraddr[it->second->addr] == 0) peraddr.erase(it->second->addr);
        conns.erase(it);
        acceptpaused = false;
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

    void acceptsome(uint64_t now) {
        for (int n = 0; n < 64; n++) {
            sockaddr_storage sa{};
            socklen_t len = sizeof sa;
            const int fd = ::accept4(listenfd, reinterpret_cast<sockaddr *>(&sa), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: no more until a connection goes.
                if (errno == EMFILE || errno == ENFILE) acceptpaused = true;
                return;
            }
            char host[INET6_ADDRSTRLEN] = "";
            if (sa.ss_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(sa).sin_addr, host,
                          sizeof host);
            else if (sa.ss_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(sa).sin6_addr, host,
                          sizeof host);
            int &mine = peraddr[host];
            if (mine >= httpperaddress) {
                ::close(fd);
                continue;
            }
            if (static_cast<int>(conns.size()) >= connmax) {
                const uint64_t old = stalest();
                if (old == 0) {
                    if (mine == 0) peraddr.erase(host);
                    ::close(fd);
                    continue;
                }
                drop(old);
            }
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_unique<conn>();
            c->id = nextid++;
            c->fd = fd;
            c->addr = host;
            c->deadline = now + httpidlesecs * second;
            peraddr[host]++;
            conns.emplace(c->id, std::move(c));
        }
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

    bool loop(const std::function<bool()> &stopnow) {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids, gone;
        while (!stopping && !stopnow()) {
            fds.clear();
            ids.clear();
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({acceptpaused ? -1 : listenfd, POLLIN, 0});
            uint64_t now = sysclockns(), next = now + second / 10;
            for (const auto &[id, c] : conns) {
                short ev = 0;
                if (c->state == cstate::reading || c->state == cstate::lingering) ev = POLLIN;
                if (c->state == cstate::writing) ev = POLLOUT;
                if (c->state != cstate::working) next = std::min(next, c->deadline);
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
                std::vector<finished> ready;
                {
                    std::lock_guard<std::mutex> lock(mu);
                    ready.swap(done);
                }
                for (finished &f : ready) {
                    auto it = conns.find(f.id);
                    if (it == conns.end()) continue;
                    conn &c = *it->second;
                    startwriting(c, std::move(f.p), now);
                    if (!writesome(c, now)) gone.push_back(c.id);
                }
            }
            for (size_t i = 2; i < fds.size(); i++) {
                if (!fds[i].revents) continue;
                auto it = conns.find(ids[i - 2]);
                if (it == conns.end()) continue;
                conn &c = *it->second;
                bool ok = true;
                if (c.state == cstate::reading || c.state == cstate::lingering)
                    ok = readsome(c, now);
                if (ok && c.state == cstate::writing) ok = writesome(c, now);
                if (!ok) gone.push_back(c.id);
            }
            for (const auto &[id, c] : conns)
                if (c->state != cstate::working && c->deadline <= now) expire(*c, now, gone);
            for (uint64_t id : gone)
                drop(id);
            if (fds[1].revents) acceptsome(now);
        }
        return true;
    }
};

httpserver::httpserver() : p_(std::make_unique<impl>()) {
    if (::pipe2(p_->wake, O_NONBLOCK | O_CLOEXEC) != 0) p_->wake[0] = p_->wake[1] = -1;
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
    if (p.listenfd < 0 || p.wake[0] < 0) return false;
    p.handler = std::move(handler);
    p.fields = std::move(fields);
    // As many connections as the process may have files, less some for the
    // dictionary's: the limit raised as far as it goes.
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        const rlim_t want = httpconnmax + 256;
        if (rl.rlim_cur < want) {
            rl.rlim_cur = std::min(want, rl.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &rl);
            ::getrlimit(RLIMIT_NOFILE, &rl);
        }
        p.connmax = static_cast<int>(std::clamp<rlim_t>(rl.rlim_cur - 256, 16, httpconnmax));
    }
    for (int i = 0; i < httpworkers; i++)
        p.workers.emplace_back([&p] { p.workerloop(); });
    const bool ok = p.loop(stopnow);
    {
        std::lock_guard<std::mutex> lock(p.mu);
        p.stopping = true;
        p.jobs.clear();
    }
    p.more.notify_all();
    for (std::thread &t : p.workers)
        t.join();
    p.workers.clear();
    while (!p.conns.empty())
        p.drop(p.conns.begin()->first);
    return ok;
}

void httpserver::stop() {
    if (!p_->stopping.exchange(true) && p_->wake[1] >= 0) p_->notify();
}
