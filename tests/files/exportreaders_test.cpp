// The exports read by the real readers of their formats (Debian's packages,
// installed by the exportreaders-deps test): sdcv looks the StarDict export
// up by reading and by written form; dictd, started on a free loopback port
// with a configuration of the test's own and stopped at the end, serves the
// dictd export and dict finds the same; the Yomitan zip passes unzip -t and
// the JSON Schemas of tests/files/yomitan (checked with python3-jsonschema),
// with as many terms, kanji and pictures as the writer counted. Then the
// same readers on the program's own exports (kotomaru --export=FORMAT) of
// the sample dictionary, every reading and written form of every entry
// found with the texts of kotomaru -cu, and the counts those of --export;
// sdcv also on the EDICT-built dictionary when KOTOMARU_REALDICT names it.
// Every program runs under timeout, so that none can hang the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <minizip/zip.h>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "files/dictdwrite.h"
#include "files/stardictwrite.h"
#include "files/yomitanwrite.h"
#include "support/exportfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

const std::string title = u8s(u8"言丸 見本");

// A reader's run, bounded in time.
runresult reader(const std::string &program, std::vector<std::string> args,
                 std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), {"-k", "5", "30", program});
    runhow how;
    how.env = std::move(env);
    return runwith("/usr/bin/timeout", args, how);
}

std::vector<std::string> textlines(const std::string &text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// ---------------------------------------------------------------- sdcv

class sdcvtest : public testing::Test {
  protected:
    // The export in dir, read by sdcv: the texts it shows for word in the
    // dictionary of that title.
    std::vector<std::string> lookup(const std::string &dir, const std::string &word,
                                    const std::string &title = ::title) {
        const runresult r =
            reader("/usr/bin/sdcv",
                   {"--data-dir", dir, "-x", "-n", "-e", "-j", "-0", "-1", "-u", title, word},
                   {{"HOME", home.path()},
                    {"XDG_CACHE_HOME", home.path() + "/cache"},
                    {"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> texts;
        const json found = json::parse(r.out, nullptr, false);
        EXPECT_TRUE(found.is_array()) << r.out;
        if (!found.is_array()) return texts;
        for (const json &f : found) {
            EXPECT_EQ(f.value("dict", ""), title);
            std::string d = f.value("definition", "");
            if (!d.empty() && d[0] == '\n') d.erase(0, 1);
            texts.push_back(d);
        }
        return texts;
    }
    tempdir home;
};

TEST_F(sdcvtest, findsbyreadingandform) {
    const exportfixture f;
    tempdir t;
    stardictwriter w;
    ASSERT_TRUE(writefixture(w, t.path() + "/sd", f)) << w.failure().why;
    const std::string bridge =
        u8s(u8"はし【橋】<br>川の上にかけわたした道。") + "<br><img src=\"fractal/HASHI.png\">";
    const std::string chopsticks = u8s(u8"はし【箸】<br>食べ物をはさむ二本の細い棒。");
    const std::string taberu =
        u8s(u8"たべる【食べる】<br>(v1,vt) 口に入れてかみ、のみこむ。<br>「ご飯を―」");
    const std::string marui = u8s(u8"まるい【丸い・円い】<br>(adj-i) 円や球のような形である。") +
                              "<br><a href=\"movie/MARU.mov\">MARU.mov</a>" +
                              "<br><img src=\"fractal/HASHI.png\">";
    const struct row {
        const char8_t *word;
        std::vector<std::string> want;
    } rows[] = {
        {u8"はし", {bridge + "<hr>" + chopsticks}},
        {u8"橋", {bridge}},
        {u8"箸", {chopsticks}},
        {u8"たべる", {taberu}},
        {u8"食べる", {taberu}},
        {u8"ＣＤ－ＲＯＭ", {u8s(u8"ＣＤ－ＲＯＭ<br>読み出し専用のコンパクトディスク。")}},
        {u8"ことば", {u8s(u8"ことば<br>人が考えを伝えるための音声や文字。<br><br>（別の段落）")}},
        {u8"まるい", {marui}},
        {u8"円い", {marui}},
        {u8"演算",
         {u8s(u8"えんざん【演算】<br>a&lt;b &amp; &quot;c&quot;\tのような式の計算。\\n")}},
        {u8"ない", {}},
    };
    for (const row &r : rows)
        EXPECT_EQ(lookup(t.path() + "/sd", u8s(r.word)), r.want) << u8s(r.word);
    EXPECT_TRUE(fs::exists(t.path() + "/sd/res/fractal/HASHI.png"));
}

TEST_F(sdcvtest, plaintext) {
    exportfixture f;
    f.info.media = false;
    tempdir t;
    stardictwriter w;
    ASSERT_TRUE(writefixture(w, t.path() + "/sd", f)) << w.failure().why;
    EXPECT_EQ(
        lookup(t.path() + "/sd", u8s(u8"はし")),
        std::vector<std::string>{u8s(
            u8"はし【橋】\n川の上にかけわたした道。\n\nはし【箸】\n食べ物をはさむ二本の細い棒。")});
    EXPECT_EQ(lookup(t.path() + "/sd", u8s(u8"丸い")),
              std::vector<std::string>{fixtext::marui.substr(0, fixtext::marui.size() - 1)});
}

// ---------------------------------------------------------------- dictd

// A loopback port that nothing listens on at the moment.
int freeport() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool listening(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool up = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return up;
}

// dictd serving one database, in the foreground of a child of the test,
// ended (and waited for) when the object goes.
class dictdserver {
  public:
    dictdserver(const std::string &dir, const std::string &name, const std::string &data,
                const std::string &index)
        : run_(dir + "/run") {
        fs::create_directories(run_);
        // dictd drops root for its own user, who must write its log and pid.
        fs::permissions(run_, fs::perms::all);
        port_ = freeport();
        conf_ = dir + "/dictd.conf";
        savefile(conf_.c_str(), "global {\n    listen_to 127.0.0.1\n    port " +
                                    std::to_string(port_) + "\n    pid_file " + run_ +
                                    "/dictd.pid\n    log_file " + run_ +
                                    "/dictd.log\n}\ndatabase " + name + " {\n    data " + data +
                                    "\n    index " + index + "\n}\n");
        pid_ = fork();
        if (pid_ == 0) {
            const std::string out = run_ + "/output";
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr))
                _exit(126);
            execl("/usr/bin/timeout", "timeout", "-k", "5", "60", "/usr/sbin/dictd", "-c",
                  conf_.c_str(), "-d", "nodetach", "--locale", "C.UTF-8", nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && pid_ > 0 && !listening(port_); i++)
            usleep(50000);
    }
    ~dictdserver() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int st = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &st, WNOHANG) == 0; i++)
            usleep(50000);
        if (waitpid(pid_, &st, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
    }
    dictdserver(const dictdserver &) = delete;
    dictdserver &operator=(const dictdserver &) = delete;
    bool up() const { return pid_ > 0 && listening(port_); }
    int port() const { return port_; }
    std::string log() const {
        std::string s, o;
        loadfile((run_ + "/dictd.log").c_str(), s);
        loadfile((run_ + "/output").c_str(), o);
        return s + o;
    }

  private:
    std::string run_, conf_;
    int port_ = -1;
    pid_t pid_ = -1;
};

// The definitions dict prints for word: each one's lines, without the
// client's indent.
std::vector<std::vector<std::string>> define(const dictdserver &d, const std::string &db,
                                             const std::string &word,
                                             const std::string &title = ::title) {
    const runresult r =
        reader("/usr/bin/dict", {"-h", "127.0.0.1", "-p", std::to_string(d.port()), "-d", db, word},
               {{"HOME", "/nonexistent"}});
    std::vector<std::vector<std::string>> out;
    if (r.status == 20) return out; // nothing found
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string from = "From " + title + " [" + db + "]:";
    for (const std::string &line : textlines(r.out)) {
        if (line == from) {
            out.emplace_back();
        } else if (!out.empty() && !(out.back().empty() && line.empty())) {
            EXPECT_TRUE(line.empty() || line.compare(0, 2, "  ") == 0) << line;
            out.back().push_back(line.size() > 2 ? line.substr(2) : "");
        }
    }
    for (auto &lines : out)
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
    return out;
}

TEST(dictdserves, findsbyreadingandform) {
    const exportfixture f;
    tempdir t;
    // dictd reads the database as its own user.
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string dir = t.path() + "/dd";
    dictdwriter w;
    ASSERT_TRUE(writefixture(w, dir, f)) << w.failure().why;
    dictdserver d(t.path(), "kotomaru", dir + "/kotomaru.dict.dz", dir + "/kotomaru.index");
    ASSERT_TRUE(d.up()) << d.log();
    const auto bridge = textlines(fixtext::hashibridge);
    const auto chopsticks = textlines(fixtext::hashichopsticks);
    const struct row {
        const char8_t *word;
        std::vector<std::vector<std::string>> want;
    } rows[] = {
        {u8"はし", {bridge, chopsticks}},
        {u8"橋", {bridge}},
        {u8"箸", {chopsticks}},
        {u8"たべる", {textlines(fixtext::taberu)}},
        {u8"食べる", {textlines(fixtext::taberu)}},
        // dictd lowercases the query: found as typed and in lowercase.
        {u8"ＣＤ－ＲＯＭ", {textlines(fixtext::cdrom)}},
        {u8"ｃｄ－ｒｏｍ", {textlines(fixtext::cdrom)}},
        {u8"ことば", {textlines(fixtext::kotoba)}},
        {u8"円い", {textlines(fixtext::marui)}},
        {u8"演算", {textlines(fixtext::enzan)}},
        {u8"ない", {}},
    };
    for (const row &r : rows)
        EXPECT_EQ(define(d, "kotomaru", u8s(r.word)), r.want) << u8s(r.word) << "\n" << d.log();
    // The database's own headwords: its short name in the list of databases.
    const runresult dbs =
        reader("/usr/bin/dict", {"-h", "127.0.0.1", "-p", std::to_string(d.port()), "-D"},
               {{"HOME", "/nonexistent"}});
    EXPECT_NE(dbs.out.find(" kotomaru   " + title), std::string::npos) << dbs.out;
}

// ---------------------------------------------------------------- Yomitan

// The checker's verdict on a zip: its status and what it said; fast: with
// the faster validator that the check of a whole dictionary uses.
runresult checkzip(const std::string &zip, bool fast = false) {
    std::vector<std::string> args{std::string(KOTOMARU_SOURCE_DIR) +
                                  "/tests/files/yomitan/check.py"};
    if (fast) args.push_back("--fast");
    args.push_back(zip);
    return reader("/usr/bin/python3", args);
}

TEST(yomitanzip, passesunzipandschemas) {
    const exportfixture f;
    tempdir t;
    const std::string zip = t.path() + "/y.zip";
    yomitanwriter w;
    ASSERT_TRUE(writefixture(w, zip, f)) << w.failure().why;
    const runresult u = reader("/usr/bin/unzip", {"-t", zip});
    EXPECT_EQ(u.status, 0) << u.out << u.err;
    EXPECT_NE(u.out.find("No errors detected"), std::string::npos) << u.out;
    const runresult c = checkzip(zip);
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    const json counts = json::parse(c.out);
    EXPECT_EQ(counts["terms"], w.counts().terms);
    EXPECT_EQ(counts["kanji"], w.counts().kanji);
    EXPECT_EQ(counts["images"], w.counts().media);
    EXPECT_EQ(counts["terms"], 8);
    EXPECT_EQ(counts["kanji"], 2);
    EXPECT_EQ(counts["images"], 1);
}

// The checker refuses what the format does not allow, so that its passing
// means something: zips made here by hand, each with one fault.
TEST(yomitanzip, checkerrefuses) {
    const std::string index = "{\"title\":\"t\",\"revision\":\"1\",\"format\":3}";
    const std::string row = "[\"w\",\"r\",\"\",\"\",0,[\"gloss\"],1,\"\"]";
    const std::string png = h("89504e470d0a1a0a0000000d49484452");
    struct zipcase {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
        const char *said;
    } cases[] = {
        {"a good one", {{"index.json", index}, {"term_bank_1.json", "[" + row + "]"}}, ""},
        {"no index", {{"term_bank_1.json", "[" + row + "]"}}, "no index.json"},
        {"format 2",
         {{"index.json", "{\"title\":\"t\",\"revision\":\"1\",\"format\":2}"}},
         "index.json"},
        {"a row of seven",
         {{"index.json", index}, {"term_bank_1.json", "[[\"w\",\"r\",\"\",\"\",0,[],1]]"}},
         "term_bank_1.json"},
        {"an unknown rule",
         {{"index.json", index}, {"term_bank_1.json", "[[\"w\",\"r\",\"\",\"v9\",0,[],1,\"\"]]"}},
         "term_bank_1.json"},
        {"an unknown tag element",
         {{"index.json", index},
          {"term_bank_1.json",
           "[[\"w\",\"r\",\"\",\"\",0,[{\"type\":\"structured-content\",\"content\":{\"tag\":"
           "\"script\"}}],1,\"\"]]"}},
         "term_bank_1.json"},
        {"a picture path that climbs",
         {{"index.json", index},
          {"term_bank_1.json",
           "[[\"w\",\"r\",\"\",\"\",0,[{\"type\":\"image\",\"path\":\"../x.png\"}],1,\"\"]]"}},
         "term_bank_1.json"},
        {"a picture not stored",
         {{"index.json", index},
          {"term_bank_1.json",
           "[[\"w\",\"r\",\"\",\"\",0,[{\"type\":\"image\",\"path\":\"x.png\"}],1,\"\"]]"}},
         "x.png: shown but not in the zip"},
        {"a picture that is none",
         {{"index.json", index},
          {"term_bank_1.json",
           "[[\"w\",\"r\",\"\",\"\",0,[{\"type\":\"image\",\"path\":\"x.png\"}],1,\"\"]]"},
          {"x.png", "not a picture"}},
         "x.png: no picture"},
        {"a tag in no bank",
         {{"index.json", index}, {"term_bank_1.json", "[[\"w\",\"r\",\"\",\"\",0,[],1,\"food\"]]"}},
         "the tag food"},
        {"banks with a gap",
         {{"index.json", index}, {"term_bank_2.json", "[" + row + "]"}},
         "not numbered"},
        {"a kanji row of five",
         {{"index.json", index}, {"kanji_bank_1.json", "[[\"k\",\"\",\"\",\"\",[]]]"}},
         "kanji_bank_1.json"},
        {"a tag name with a blank",
         {{"index.json", index}, {"tag_bank_1.json", "[[\"a b\",\"\",0,\"\",0]]"}},
         "tag_bank_1.json"},
        {"a stored file no term shows",
         {{"index.json", index}, {"term_bank_1.json", "[" + row + "]"}, {"y.png", png}},
         "y.png: stored but shown by no term"},
    };
    for (const zipcase &c : cases) {
        tempdir t;
        const std::string path = t.path() + "/c.zip";
        zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(z, nullptr);
        for (const auto &[name, bytes] : c.files) {
            ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0,
                                            nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(z, bytes.data(), unsigned(bytes.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
        }
        ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
        for (const bool fast : {false, true}) {
            const runresult r = checkzip(path, fast);
            if (*c.said == 0) {
                EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
            } else {
                EXPECT_EQ(r.status, 1) << c.name << ": " << r.out << r.err;
                EXPECT_NE(r.err.find(c.said), std::string::npos)
                    << c.name << (fast ? " (--fast)" : "") << ": " << r.err;
            }
        }
    }
}

// ---------------------------------------------------------------- the program's exports

// What the program's exports are read against: the entries of --export.
// Their headwords as the formats' description gives them (an oracle of
// its own: the reading before 【, the forms in 【】 parted by ・, a line
// without brackets one form), their texts, which are those of kotomaru -cu.
struct headwords {
    std::string reading;
    std::vector<std::string> forms;
};

std::string blanksoff(std::string s) {
    const std::string wide = u8s(u8"　");
    for (bool more = true; more;) {
        more = false;
        if (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.erase(0, 1), more = true;
        if (s.compare(0, wide.size(), wide) == 0) s.erase(0, wide.size()), more = true;
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back(), more = true;
        if (s.size() >= wide.size() && s.compare(s.size() - wide.size(), wide.size(), wide) == 0)
            s.erase(s.size() - wide.size()), more = true;
    }
    return s;
}

headwords headof(const std::string &text) {
    const std::string line = text.substr(0, text.find('\n'));
    const std::string open = u8s(u8"【"), close = u8s(u8"】"), dot = u8s(u8"・");
    headwords h;
    const size_t o = line.find(open);
    if (o == std::string::npos) {
        if (!blanksoff(line).empty()) h.forms.push_back(blanksoff(line));
        return h;
    }
    h.reading = blanksoff(line.substr(0, o));
    std::string in = line.substr(o + open.size());
    in = in.substr(0, in.find(close));
    for (size_t at = 0;;) {
        const size_t next = in.find(dot, at);
        const std::string f =
            blanksoff(in.substr(at, next == std::string::npos ? next : next - at));
        if (!f.empty() && std::find(h.forms.begin(), h.forms.end(), f) == h.forms.end())
            h.forms.push_back(f);
        if (next == std::string::npos) break;
        at = next + dot.size();
    }
    return h;
}

std::vector<json> entriesof(const std::vector<std::string> &args) {
    std::vector<json> out;
    for (const json &o : jsonlines(runok(args)))
        if (o.contains("text")) out.push_back(o);
    return out;
}

// Every word of the entries and the entries it names, in their order.
std::map<std::string, std::vector<size_t>> wordsof(const std::vector<json> &entries) {
    std::map<std::string, std::vector<size_t>> words;
    for (size_t i = 0; i < entries.size(); i++) {
        const headwords h = headof(entries[i].at("text"));
        std::vector<std::string> all = h.forms;
        if (!h.reading.empty()) all.insert(all.begin(), h.reading);
        for (const std::string &w : all) {
            std::vector<size_t> &v = words[w];
            if (std::find(v.begin(), v.end(), i) == v.end()) v.push_back(i);
        }
    }
    return words;
}

std::string untrailed(std::string s) {
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

bool ispicture(const std::string &path) {
    std::string b;
    loadfile(path.c_str(), b);
    const std::string head = b.substr(0, 16);
    for (const char *m : {"\x89PNG\r\n\x1a\n", "\xff\xd8\xff", "GIF87a", "GIF89a", "BM"})
        if (head.compare(0, std::strlen(m), m) == 0) return true;
    return head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WEBP";
}

// The multimedia file's name in an export: the last part of its directory
// and its own.
std::string exportedname(const std::string &file) {
    const fs::path p(file);
    return p.parent_path().filename().string() + "/" + p.filename().string();
}

// An entry's StarDict text when the dictionary has multimedia files: HTML,
// its lines joined by <br>, then each file it names.
std::string htmlof(const json &e) {
    std::string out;
    for (char c : untrailed(e.at("text"))) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    for (const json &l : e.at("links")) {
        const std::string f = l.at("file"), name = exportedname(f);
        out += ispicture(f)
                   ? "<br><img src=\"" + name + "\">"
                   : "<br><a href=\"" + name + "\">" + fs::path(f).filename().string() + "</a>";
    }
    return out;
}

const std::string bookname = u8s(u8"言丸本文");

// The sample dictionary, compiled by the tests, with an entry more that
// shows a picture; plain: without its links, so that it has no multimedia
// file at all (its StarDict texts are then plain text).
std::string sampledict(const tempdir &t, bool plain) {
    std::string src;
    loadfile((std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt").c_str(), src);
    std::string extra = u8s(u8"@entry たべる【食べる】\n(v1,vt) 口に入れる。{fig:tabe}\n");
    if (plain) {
        for (const char *k : {"{fig:", "{movie:", "{stroke:"})
            for (size_t at; (at = src.find(k)) != std::string::npos;)
                src.erase(at, src.find('}', at) - at + 1);
        extra.erase(extra.find("{fig:"), 10);
    }
    t.write("src/kotomaru.txt", src);
    t.write("src/media/maru.fif", "a figure of the disc's own kind");
    t.write("src/media/kaze.mov", "a movie");
    t.write("src/media/yama.mov", "a movie");
    t.write("src/media/tabe.fif", h("89504e470d0a1a0a0000000d4948445200000001000000010806000000"));
    const std::string more = t.write("src/more.txt", "@media media\n\n" + extra);
    const runresult r =
        runprogram((fs::path(testbin()).parent_path() / "kotomaru-mkdict").string(),
                   {"-q", "-o", t.path() + "/dict", t.path() + "/src/kotomaru.txt", more});
    EXPECT_EQ(r.status, 0) << r.out;
    return t.path() + "/dict";
}

class programexport : public sdcvtest {};

// sdcv finds every reading and written form of every entry of the
// sample's export, with the texts of the entries it names, those of
// kotomaru -cu; with multimedia files, as HTML that shows them.
TEST_F(programexport, sdcvfindseveryword) {
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "with multimedia files");
        tempdir t;
        const std::string d = "-d" + sampledict(t, plain);
        const std::vector<json> entries = entriesof({d, "--export"});
        std::vector<std::string> positions{d, "-cu"};
        for (const json &e : entries)
            positions.push_back(e.at("position"));
        ASSERT_EQ(printedentries(entries), runok(positions)) << "the texts of kotomaru -cu";
        ASSERT_EQ(runok({d, "--export=stardict", "--output=" + t.path() + "/sd"}), "")
            << "every file in its place";
        const auto words = wordsof(entries);
        ASSERT_GT(words.size(), 60u);
        for (const auto &[w, which] : words) {
            std::string want;
            for (size_t i : which)
                want += (want.empty() ? ""
                         : plain      ? "\n\n"
                                      : "<hr>") +
                        (plain ? untrailed(entries[i].at("text")) : htmlof(entries[i]));
            EXPECT_EQ(lookup(t.path() + "/sd", w, bookname), std::vector<std::string>{want}) << w;
        }
        EXPECT_EQ(lookup(t.path() + "/sd", u8s(u8"ない"), bookname), std::vector<std::string>{});
    }
}

// The same, for the EDICT-built dictionary (make realdict) that
// KOTOMARU_REALDICT names: a spread of its entries, and 食べる. (make
// check-exports reads all three formats of it whole.)
TEST_F(programexport, sdcvfindsinedict) {
    const char *real = std::getenv("KOTOMARU_REALDICT");
    if (!real || !*real || !fs::exists(std::string(real) + "/data/dh01.dat"))
        GTEST_SKIP() << "KOTOMARU_REALDICT names no dictionary built by make realdict";
    tempdir t;
    const std::string d = std::string("-d") + real;
    ASSERT_EQ(runok({d, "--export=stardict", "--output=" + t.path() + "/sd"}), "");
    const std::vector<json> entries = entriesof({d, "--export"});
    const auto words = wordsof(entries);
    std::vector<std::string> picked{u8s(u8"食べる"), u8s(u8"たべる")};
    for (size_t i = 0; i < entries.size(); i += 5000)
        for (const std::string &w : headof(entries[i].at("text")).forms)
            picked.push_back(w);
    for (const std::string &w : picked) {
        std::string want;
        for (size_t i : words.at(w))
            want += (want.empty() ? "" : "\n\n") + untrailed(entries[i].at("text"));
        EXPECT_EQ(lookup(t.path() + "/sd", w, bookname), std::vector<std::string>{want}) << w;
    }
    EXPECT_EQ(lookup(t.path() + "/sd", u8s(u8"食べる"), bookname),
              std::vector<std::string>{untrailed(runok({d, "-cu", u8s(u8"食べる")}))});
}

// dictd serves the sample's dictd export: dict finds every word of every
// entry with the texts of the entries it names.
TEST(programexportdictd, findseveryword) {
    tempdir t;
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string d = "-d" + sampledict(t, false);
    ASSERT_EQ(runkotomaru({d, "--export=dictd", "--output=" + t.path() + "/dd"}).status, 0);
    dictdserver server(t.path(), "kotomaru", t.path() + "/dd/dd.dict.dz",
                       t.path() + "/dd/dd.index");
    ASSERT_TRUE(server.up()) << server.log();
    const std::vector<json> entries = entriesof({d, "--export"});
    for (const auto &[w, which] : wordsof(entries)) {
        std::vector<std::vector<std::string>> want;
        for (size_t i : which)
            want.push_back(textlines(entries[i].at("text")));
        EXPECT_EQ(define(server, "kotomaru", w, bookname), want) << w << "\n" << server.log();
    }
}

// The sample's Yomitan zip passes unzip -t and the schemas, either check,
// with the terms, kanji and pictures that --export gives.
TEST(programexportyomitan, passeswithcounts) {
    tempdir t;
    const std::string d = "-d" + sampledict(t, false);
    const std::string zip = t.path() + "/y.zip";
    ASSERT_EQ(runkotomaru({d, "--export=yomitan", "--output=" + zip}).status, 0);
    const runresult u = reader("/usr/bin/unzip", {"-t", zip});
    EXPECT_NE(u.out.find("No errors detected"), std::string::npos) << u.out;
    size_t terms = 0;
    std::set<std::string> pictures;
    const std::vector<json> entries = entriesof({d, "--export"});
    for (const json &e : entries) {
        const headwords h = headof(e.at("text"));
        terms += h.forms.empty() ? !h.reading.empty() : h.forms.size();
        for (const json &l : e.at("links"))
            if (ispicture(l.at("file"))) pictures.insert(exportedname(l.at("file")));
    }
    EXPECT_EQ(pictures.size(), 1u) << "the sample's figure and movies are no pictures";
    for (const char *how : {"", "--fast"}) {
        std::vector<std::string> args{std::string(KOTOMARU_SOURCE_DIR) +
                                      "/tests/files/yomitan/check.py"};
        if (*how) args.push_back(how);
        args.push_back(zip);
        const runresult c = reader("/usr/bin/python3", args);
        ASSERT_EQ(c.status, 0) << how << c.out << c.err;
        const json counts = json::parse(c.out);
        EXPECT_EQ(counts["terms"], terms) << how;
        EXPECT_EQ(counts["kanji"], entriesof({d, "-m2", "--export"}).size()) << how;
        EXPECT_EQ(counts["images"], pictures.size()) << how;
    }
}

} // namespace
