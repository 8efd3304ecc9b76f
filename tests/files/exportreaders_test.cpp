// The exports read by the real readers of their formats (Debian's packages,
// installed by the exportreaders-deps test): sdcv looks the StarDict export
// up by reading and by written form; dictd, started on a free loopback port
// with a configuration of the test's own and stopped at the end, serves the
// dictd export and dict finds the same; the Yomitan zip passes unzip -t and
// the JSON Schemas of tests/files/yomitan (checked with python3-jsonschema),
// with as many terms, kanji and pictures as the writer counted. Every
// program runs under timeout, so that none can hang the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <map>
#include <minizip/zip.h>
#include <netinet/in.h>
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
    // The export in dir, read by sdcv: the texts it shows for word.
    std::vector<std::string> lookup(const std::string &dir, const std::string &word) {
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
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(out.c_str(), "a", stderr);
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
                                             const std::string &word) {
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

// The checker's verdict on a zip: its status and what it said.
runresult checkzip(const std::string &zip) {
    return reader("/usr/bin/python3",
                  {std::string(KOTOMARU_SOURCE_DIR) + "/tests/files/yomitan/check.py", zip});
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
        const runresult r = checkzip(path);
        if (*c.said == 0) {
            EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        } else {
            EXPECT_EQ(r.status, 1) << c.name << ": " << r.out << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
        }
    }
}

} // namespace
