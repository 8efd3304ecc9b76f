// The Windows side of the system interface, run under wine: files in binary
// at positions, the lock, renames over files and directories, names beyond
// ASCII in each code of the run as the file system holds them (UTF-16), the
// path syntax, and the files and directories of base/fileio and wfile on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "base/fileio.h"
#include "base/settings.h"
#include "base/sysio.h"
#include "base/wfile.h"
#include "text/codes.h"

namespace {

// A fresh directory under the system's temporary directory, removed with
// what is in it when the object goes; names are Shift-JIS meanwhile.
class scratch {
  public:
    scratch() {
        sysnamecode(outcodeof(kcodesjis).winpage);
        wchar_t tmp[MAX_PATH];
        const DWORD n = GetTempPathW(MAX_PATH, tmp);
        std::string base;
        for (DWORD i = 0; i < n; i++)
            base += static_cast<char>(tmp[i]); // ASCII under wine's prefix
        EXPECT_TRUE(systempdir(base + "kotomaru-", path_)) << base;
    }
    ~scratch() {
        sysnamecode(outcodeof(kcodesjis).winpage);
        removetree(path_);
    }
    std::string at(const std::string &rel) const { return path_ + "\\" + rel; }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

std::wstring widen(const std::string &utf8) {
    std::wstring w(utf8.size(), L'\0');
    w.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                     static_cast<int>(utf8.size()), w.data(),
                                                     static_cast<int>(w.size()))));
    return w;
}

std::string u8s(const char8_t *s) {
    return reinterpret_cast<const char *>(s);
}

} // namespace

// Every byte comes back as written, CR LF and ^Z included, and reads at
// positions past what was read before, at the end and beyond it.
TEST(windowsfiles, binaryatpositions) {
    scratch t;
    const std::string bytes = std::string("a\r\nb\nc\x1a"
                                          "d\r",
                                          9) +
                              std::string(70000, 'x');
    ASSERT_EQ(savefile(t.at("f").c_str(), bytes), 0);
    std::string back;
    ASSERT_EQ(loadfile(t.at("f").c_str(), back), 0);
    EXPECT_EQ(back, bytes);
    sysfile f;
    int64_t size = -1;
    ASSERT_TRUE(sysopen(t.at("f").c_str(), true, f, size));
    EXPECT_EQ(size, int64_t(bytes.size()));
    char buf[8];
    EXPECT_EQ(sysreadat(f, 2, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "\nb\nc");
    EXPECT_EQ(sysreadat(f, 0, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "a\r\n");
    EXPECT_EQ(sysreadat(f, bytes.size() - 1, buf, 8), 1);
    EXPECT_EQ(sysreadat(f, bytes.size() + 100, buf, 8), 0);
    EXPECT_TRUE(sysclose(f));
    // Only a regular file is taken where one is asked for.
    EXPECT_FALSE(sysopen(t.path().c_str(), true, f, size));
    EXPECT_EQ(syslasterr(), syserr::notregular);
    EXPECT_FALSE(sysopen(t.at("none").c_str(), true, f, size));
    EXPECT_EQ(syslasterr(), syserr::notfound);
    EXPECT_STREQ(syserrtext(), "No such file or directory");
}

// A name taken refuses an exclusive create; writes at positions land there,
// and a replacing create starts the file again.
TEST(windowsfiles, createandwriteat) {
    scratch t;
    sysfile f;
    ASSERT_TRUE(syscreate(t.at("w").c_str(), false, f));
    EXPECT_EQ(syswriteat(f, 4, "tail", 4), 4);
    EXPECT_EQ(syswriteat(f, 0, "head", 4), 4);
    EXPECT_TRUE(sysclose(f));
    std::string back;
    ASSERT_EQ(loadfile(t.at("w").c_str(), back), 0);
    EXPECT_EQ(back, "headtail");
    EXPECT_FALSE(syscreate(t.at("w").c_str(), false, f));
    EXPECT_EQ(syslasterr(), syserr::exists);
    ASSERT_TRUE(syscreate(t.at("w").c_str(), true, f));
    EXPECT_EQ(syswrite(f, "new", 3), 3);
    EXPECT_TRUE(sysclose(f));
    ASSERT_EQ(loadfile(t.at("w").c_str(), back), 0);
    EXPECT_EQ(back, "new");
}

// One holder at a time; the lock file goes when its holder lets go, by the
// interface's order or by closing alone (as when the process ends).
TEST(windowsfiles, lock) {
    scratch t;
    const std::string name = t.at("work.lock");
    sysfile a, b;
    ASSERT_TRUE(syslock(name.c_str(), a));
    EXPECT_FALSE(syslock(name.c_str(), b));
    EXPECT_EQ(syslasterr(), syserr::busy);
    EXPECT_TRUE(sysremove(name.c_str()));
    EXPECT_TRUE(sysclose(a));
    EXPECT_EQ(syskindof(name.c_str()), syskind::none);
    ASSERT_TRUE(syslock(name.c_str(), b));
    EXPECT_TRUE(sysclose(b));
    EXPECT_EQ(syskindof(name.c_str()), syskind::none);
    // dirlock on top of it.
    dirlock one, two;
    EXPECT_EQ(one.take(name), dirlock::held);
    EXPECT_EQ(two.take(name), dirlock::busy);
    one.release();
    EXPECT_EQ(two.take(name), dirlock::held);
}

// A file replaces a file; a directory replaces the empty directory that
// holds its name, not a full one. A file open for reading can be removed
// (as the temporary files of a run that ends at once are).
TEST(windowsfiles, renames) {
    scratch t;
    ASSERT_EQ(savefile(t.at("old").c_str(), "old"), 0);
    ASSERT_EQ(savefile(t.at("new").c_str(), "new"), 0);
    ASSERT_EQ(savefile(t.at("read").c_str(), "read"), 0);
    sysfile f;
    int64_t size;
    ASSERT_TRUE(sysopen(t.at("read").c_str(), true, f, size));
    EXPECT_TRUE(sysremove(t.at("read").c_str()));
    EXPECT_TRUE(sysclose(f));
    EXPECT_EQ(syskindof(t.at("read").c_str()), syskind::none);
    EXPECT_TRUE(sysrename(t.at("new").c_str(), t.at("old").c_str()));
    std::string back;
    ASSERT_EQ(loadfile(t.at("old").c_str(), back), 0);
    EXPECT_EQ(back, "new");
    EXPECT_EQ(syskindof(t.at("new").c_str()), syskind::none);

    ASSERT_TRUE(makedirs(t.at("part\\index")));
    ASSERT_EQ(savefile(t.at("part\\index\\x").c_str(), "x"), 0);
    ASSERT_TRUE(sysmkdir(t.at("dict").c_str()));
    EXPECT_TRUE(sysrename(t.at("part").c_str(), t.at("dict").c_str()));
    EXPECT_EQ(syskindof(t.at("dict\\index\\x").c_str()), syskind::regular);
    ASSERT_TRUE(sysmkdir(t.at("other").c_str()));
    EXPECT_FALSE(sysrename(t.at("other").c_str(), t.at("dict").c_str()));
    EXPECT_EQ(syskindof(t.at("dict\\index\\x").c_str()), syskind::regular);
    EXPECT_EQ(syskindof(t.at("other").c_str()), syskind::directory);
}

// A file's bytes are synced through its handle; a directory has no sync of
// its own (true, nothing done), and two names are never swapped in one
// step (unsupported, nothing changed): the compiler then moves the old
// directory aside and the new one in.
TEST(windowsfiles, syncsandnoswap) {
    scratch t;
    sysfile f;
    ASSERT_TRUE(syscreate(t.at("f").c_str(), true, f));
    EXPECT_EQ(syswrite(f, "bytes", 5), 5);
    EXPECT_TRUE(syssync(f));
    EXPECT_TRUE(sysclose(f));
    EXPECT_TRUE(syssyncdir(t.path().c_str()));
    ASSERT_TRUE(sysmkdir(t.at("a").c_str()));
    ASSERT_TRUE(sysmkdir(t.at("b").c_str()));
    ASSERT_EQ(savefile(t.at("a\\x").c_str(), "x"), 0);
    EXPECT_FALSE(sysexchange(t.at("a").c_str(), t.at("b").c_str()));
    EXPECT_EQ(syslasterr(), syserr::unsupported);
    EXPECT_EQ(syskindof(t.at("a\\x").c_str()), syskind::regular);
    EXPECT_EQ(syskindof(t.at("b\\x").c_str()), syskind::none);
}

// A name beyond ASCII typed in each code of the run is the one Unicode
// name in the file system, and comes back from a listing in that code.
TEST(windowsfiles, namesineachcode) {
    scratch t;
    const std::wstring wide = widen(u8s(u8"言丸の表"));
    wchar_t base[MAX_PATH];
    for (size_t i = 0; i <= t.path().size(); i++)
        base[i] = static_cast<wchar_t>(static_cast<unsigned char>(t.path().c_str()[i]));
    const std::wstring full = std::wstring(base) + L"\\" + wide;
    const struct {
        int16_t code;
        std::string name;
    } codes[] = {
        {kcodesjis, "\x8C\xBE\x8A\xDB\x82\xCC\x95\x5C"},
        {kcodeeuc, "\xB8\xC0\xB4\xDD\xA4\xCE\xC9\xBD"},
        {kcodeutf8, u8s(u8"言丸の表")},
    };
    for (const auto &c : codes) {
        sysnamecode(outcodeof(c.code).winpage);
        ASSERT_TRUE(sysmkdir(t.at(c.name).c_str())) << c.code;
        EXPECT_NE(GetFileAttributesW(full.c_str()), INVALID_FILE_ATTRIBUTES) << c.code;
        ASSERT_EQ(savefile(t.at(c.name + "\\f").c_str(), "f"), 0) << c.code;
        std::vector<std::string> names;
        ASSERT_TRUE(syslistdir(t.path().c_str(), names));
        EXPECT_EQ(names, std::vector<std::string>{c.name}) << c.code;
        EXPECT_EQ(dirof(t.at(c.name + "\\f")), t.at(c.name)) << c.code;
        removetree(t.at(c.name));
        EXPECT_EQ(GetFileAttributesW(full.c_str()), INVALID_FILE_ATTRIBUTES) << c.code;
    }
}

// Separators and absolute paths as Windows spells them: either slash, a
// drive letter, and no 0x5C inside a Shift-JIS character.
TEST(windowspaths, syntax) {
    sysnamecode(outcodeof(kcodesjis).winpage);
    EXPECT_EQ(syslastsep("C:\\dict/data"), 7u);
    EXPECT_EQ(syslastsep("C:/dict\\data"), 7u);
    EXPECT_EQ(syslastsep("dir\\\x95\x5C"), 3u); // dir\表
    EXPECT_EQ(syslastsep("\x95\x5C"), std::string::npos);
    EXPECT_EQ(dirof("C:\\dict\\out"), "C:\\dict");
    EXPECT_EQ(dirof("\\out"), "\\");
    for (const char *p : {"C:\\x", "c:/x", "Z:", "\\x", "/x"})
        EXPECT_TRUE(sysabspath(p)) << p;
    for (const char *p : {"x", "x\\y", "1:", ""})
        EXPECT_FALSE(sysabspath(p)) << p;
    sysnamecode(outcodeof(kcodeutf8).winpage);
    EXPECT_EQ(syslastsep("\xE8\xA1\xA8\\x"), 3u);
    sysnamecode(outcodeof(kcodesjis).winpage);
}

// Two spellings of one file (separators, case) are one real path.
TEST(windowspaths, realpath) {
    scratch t;
    ASSERT_EQ(savefile(t.at("Name.txt").c_str(), "x"), 0);
    std::string other = t.at("NAME.TXT");
    for (char &c : other)
        if (c == '\\') c = '/';
    EXPECT_EQ(sysrealpath(t.at("Name.txt").c_str()), sysrealpath(other.c_str()));
    EXPECT_NE(sysrealpath(t.at("Name.txt").c_str()), "");
    EXPECT_EQ(sysrealpath(t.at("none").c_str()), "");
}
