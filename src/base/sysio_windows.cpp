// The system interface on Windows: handles opened with CreateFileW in
// binary, reads and writes at positions through OVERLAPPED offsets,
// MoveFileExW, a lock file held open for itself, the console's control
// handler and code page. Names reach the wide calls in UTF-16, converted
// from the code page of the code the run reads names in (sysnamecode).
#include "base/sysio.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <map>
#include <string_view>

#include "base/settings.h"

// The C library's own reading of the wide command line, by the rules by
// which it makes argv (no wildcards expanded).
struct crtstartup {
    int newmode;
};
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int glob,
                              crtstartup *info);

namespace {

thread_local DWORD lasterror = 0;
thread_local syserr lastkind = syserr::none;

syserr kindof(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_UNICODE_TRANSLATION:
        return syserr::notfound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
        return syserr::exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return syserr::denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return syserr::busy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return syserr::nospace;
    case ERROR_OPERATION_ABORTED:
        return syserr::interrupted;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return syserr::unsupported;
    default:
        return syserr::other;
    }
}

// The C library's number for a failure, for its text (the same words as on
// other systems).
int errnoof(DWORD e) {
    switch (kindof(e)) {
    case syserr::notfound:
        return ENOENT;
    case syserr::denied:
        return EACCES;
    case syserr::exists:
        return e == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : EEXIST;
    case syserr::nospace:
        return e == ERROR_FILE_TOO_LARGE ? EFBIG : ENOSPC;
    case syserr::interrupted:
        return EINTR;
    case syserr::unsupported:
        return ENOSYS;
    default:
        break;
    }
    switch (e) {
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

void noteerr(DWORD e, syserr kind) {
    lasterror = e;
    lastkind = kind;
}
void noteerr(DWORD e) {
    noteerr(e, kindof(e));
}
bool failed() {
    noteerr(GetLastError());
    return false;
}

HANDLE handleof(sysfile f) {
    return reinterpret_cast<HANDLE>(f.h);
}

// One transfer moves at most this much (a DWORD count).
constexpr size_t maxio = size_t(1) << 30;

// ---------------------------------------------------------------- names

// The code page of names for a console's (or, with none, the system's)
// code page: UTF-8, EUC-JP, and Shift-JIS for all the rest.
UINT namecpof(UINT cp) {
    return cp == CP_UTF8 ? CP_UTF8 : cp == 20932 || cp == 51932 ? 20932 : 932;
}

UINT usercp() {
    const UINT cp = GetConsoleOutputCP();
    return cp ? cp : GetACP();
}

struct namestate {
    UINT cp = 0; // 0: not chosen yet, the user's code
    std::vector<std::string> args;
    std::vector<char *> argv;
    std::map<std::string, std::string> env;
};
namestate names;

UINT namecp() {
    if (!names.cp) names.cp = namecpof(usercp());
    return names.cp;
}

// A name in UTF-16; false (notfound) when it is not text in the name code.
bool towide(const char *s, std::wstring &w) {
    w.clear();
    if (!s) return noteerr(ERROR_FILE_NOT_FOUND), false;
    const int len = static_cast<int>(std::strlen(s));
    if (len == 0) return true;
    const int n = MultiByteToWideChar(namecp(), MB_ERR_INVALID_CHARS, s, len, nullptr, 0);
    if (n <= 0) return noteerr(ERROR_NO_UNICODE_TRANSLATION), false;
    w.resize(static_cast<size_t>(n));
    MultiByteToWideChar(namecp(), MB_ERR_INVALID_CHARS, s, len, w.data(), n);
    return true;
}

std::wstring wide(const char *s) {
    std::wstring w;
    towide(s, w);
    return w;
}

// UTF-16 in the name code; a character it lacks becomes '?'.
std::string narrow(const wchar_t *w, size_t len) {
    if (len == 0) return {};
    const UINT cp = namecp();
    const char *dflt = cp == CP_UTF8 ? nullptr : "?";
    const int n = WideCharToMultiByte(cp, 0, w, static_cast<int>(len), nullptr, 0, dflt, nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, w, static_cast<int>(len), s.data(), n, dflt, nullptr);
    return s;
}
std::string narrow(const wchar_t *w) {
    return w ? narrow(w, wcslen(w)) : std::string();
}

DWORD attributes(const std::wstring &w) {
    return GetFileAttributesW(w.c_str());
}

bool isdirattr(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---------------------------------------------------------------- signals

struct sigstate {
    void (*fn[4])(int) = {};
    bool ignored[4] = {};
    bool installed = false;
    HANDLE mainthread = nullptr;
    volatile LONG pipegone = 0;
};
sigstate signals;

// The C library's numbers of the signals whose handlers these events run
// (the POSIX numbers where the C library has none), for the exit status.
constexpr int signumber[4] = {SIGINT, SIGTERM, 1, 13};

BOOL WINAPI onctrl(DWORD event) {
    syssig s;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        s = syssig::interrupt;
        break;
    case CTRL_CLOSE_EVENT:
        s = syssig::hangup;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        s = syssig::terminate;
        break;
    default:
        return FALSE;
    }
    const int i = static_cast<int>(s);
    if (signals.ignored[i]) return TRUE;
    if (!signals.fn[i]) return FALSE; // the system's own handling: the process ends
    signals.fn[i](signumber[i]);
    // The main thread may be waiting for standard input: that wait ends
    // now, as a signal ends it elsewhere.
    if (signals.mainthread) CancelSynchronousIo(signals.mainthread);
    // After these the system ends the process once the handler returns:
    // the main thread gets the time to clean up and exit first.
    if (s != syssig::interrupt) Sleep(5000);
    return TRUE;
}

// Standard output failed because its reader went away: the run ends as
// the signal ends it elsewhere, once.
void outgone() {
    const DWORD e = GetLastError();
    const bool gone = errno == EPIPE || e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE ||
                      e == ERROR_PIPE_NOT_CONNECTED;
    const int i = static_cast<int>(syssig::brokenpipe);
    if (gone && signals.fn[i] && InterlockedExchange(&signals.pipegone, 1) == 0)
        signals.fn[i](signumber[i]);
}

// Console code pages to give back when the run ends.
struct consolestate {
    UINT outcp = 0, incp = 0;
};
consolestate console;

extern "C" void restoreconsole() {
    if (console.outcp) SetConsoleOutputCP(console.outcp);
    if (console.incp) SetConsoleCP(console.incp);
    console = consolestate{};
}

} // namespace

syserr syslasterr() {
    return lastkind;
}

const char *syserrtext() {
    return std::strerror(errnoof(lasterror));
}

// ---------------------------------------------------------------- files

namespace {

// Opens w to read, shared for deleting too, so that a file being read can
// still be removed, as elsewhere; flags FILE_FLAG_OPEN_REPARSE_POINT opens
// a symbolic link or junction itself. Null, the error noted, on failure.
HANDLE openread(const std::wstring &w, DWORD flags) {
    HANDLE h =
        CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD e = GetLastError();
    // A directory cannot be opened so.
    if (e == ERROR_ACCESS_DENIED && isdirattr(attributes(w)))
        noteerr(e, syserr::notregular);
    else
        noteerr(e);
    return nullptr;
}

// Whether the open file is a regular one, with none of the attributes of
// refuse; its facts in info.
bool isregular(HANDLE h, DWORD refuse, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & refuse);
}

} // namespace

bool sysopen(const char *path, bool regularonly, sysfile &f, int64_t &size) {
    size = -1;
    std::wstring w;
    if (!towide(path, w)) return false;
    HANDLE h = openread(w, FILE_ATTRIBUTE_NORMAL);
    if (!h) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = isregular(h, FILE_ATTRIBUTE_DIRECTORY, info);
    if (regularonly && !regular) {
        CloseHandle(h);
        return noteerr(ERROR_INVALID_PARAMETER, syserr::notregular), false;
    }
    if (regular) size = int64_t(uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    f.h = reinterpret_cast<intptr_t>(h);
    return true;
}

bool syscreate(const char *path, bool replace, sysfile &f) {
    std::wstring w;
    if (!towide(path, w)) return false;
    HANDLE h =
        CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed();
    f.h = reinterpret_cast<intptr_t>(h);
    return true;
}

bool sysclose(sysfile &f) {
    if (!f.isopen()) return noteerr(ERROR_INVALID_HANDLE), false;
    HANDLE h = handleof(f);
    f = sysfile{};
    return CloseHandle(h) ? true : failed();
}

namespace {
OVERLAPPED at(uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

int64_t readsome(HANDLE h, void *buf, size_t n, OVERLAPPED *ov) {
    if (n > maxio) n = maxio;
    DWORD got = 0;
    if (!ReadFile(h, buf, static_cast<DWORD>(n), &got, ov)) {
        const DWORD e = GetLastError();
        // The end of the file, or of a pipe whose writer has gone.
        if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return 0;
        return noteerr(e), -1;
    }
    return got;
}

int64_t writesome(HANDLE h, const void *buf, size_t n, OVERLAPPED *ov) {
    if (n > maxio) n = maxio;
    DWORD put = 0;
    if (!WriteFile(h, buf, static_cast<DWORD>(n), &put, ov)) return failed(), -1;
    return put;
}
} // namespace

int64_t sysreadat(sysfile f, uint64_t offset, void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return noteerr(ERROR_NEGATIVE_SEEK), -1;
    OVERLAPPED ov = at(offset);
    return readsome(handleof(f), buf, n, &ov);
}

int64_t sysread(sysfile f, void *buf, size_t n) {
    return readsome(handleof(f), buf, n, nullptr);
}

int64_t syswriteat(sysfile f, uint64_t offset, const void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return noteerr(ERROR_NEGATIVE_SEEK), -1;
    OVERLAPPED ov = at(offset);
    return writesome(handleof(f), buf, n, &ov);
}

int64_t syswrite(sysfile f, const void *buf, size_t n) {
    return writesome(handleof(f), buf, n, nullptr);
}

bool syssync(sysfile f) {
    return FlushFileBuffers(handleof(f)) ? true : failed();
}

int64_t sysfilesize(sysfile f) {
    LARGE_INTEGER n{};
    if (!GetFileSizeEx(handleof(f), &n)) return failed(), -1;
    return int64_t(n.QuadPart);
}

// Files are read, never mapped: a mapped file could not be replaced while
// a search has it open, and the readers read what they need either way.
bool sysmap(sysfile, uint64_t, sysmapping &m) {
    m = sysmapping{};
    return noteerr(ERROR_NOT_SUPPORTED), false;
}

void sysunmap(sysmapping &m) {
    m = sysmapping{};
}

bool sysmaplost(const sysmapping &) {
    return false;
}

bool syslock(const char *path, sysfile &f) {
    std::wstring w;
    if (!towide(path, w)) return false;
    // The lock is the file held open, shared for nothing but its removal;
    // it goes when the handle closes, however the process ends, so no lock
    // outlives its holder. A file whose holder is letting go refuses to
    // open for a moment (access denied while it is being deleted): then
    // again.
    for (int tries = 0; tries < 100; tries++) {
        HANDLE h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            f.h = reinterpret_cast<intptr_t>(h);
            return true;
        }
        const DWORD e = GetLastError();
        if (e == ERROR_SHARING_VIOLATION) return noteerr(e, syserr::busy), false;
        if (e != ERROR_ACCESS_DENIED) return noteerr(e), false;
        Sleep(1);
    }
    // Denied all along: not a holder letting go, but a place where no
    // file can be made.
    return noteerr(ERROR_ACCESS_DENIED), false;
}

// ---------------------------------------------------------------- names

namespace {
// What an open handle (links followed) names.
syskind kindofhandle(const std::wstring &w) {
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(), syskind::none;
    BY_HANDLE_FILE_INFORMATION info{};
    syskind k = syskind::other;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info))
        k = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? syskind::directory
                                                             : syskind::regular;
    CloseHandle(h);
    return k;
}

syskind kindofattr(DWORD a) {
    if (a & FILE_ATTRIBUTE_DEVICE) return syskind::other;
    return a & FILE_ATTRIBUTE_DIRECTORY ? syskind::directory : syskind::regular;
}
} // namespace

syskind syskindof(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return syskind::none;
    const DWORD a = attributes(w);
    if (a == INVALID_FILE_ATTRIBUTES) return failed(), syskind::none;
    return a & FILE_ATTRIBUTE_REPARSE_POINT ? kindofhandle(w) : kindofattr(a);
}

syskind sysnamekind(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return syskind::none;
    const DWORD a = attributes(w);
    if (a == INVALID_FILE_ATTRIBUTES) return failed(), syskind::none;
    return a & FILE_ATTRIBUTE_REPARSE_POINT ? syskind::other : kindofattr(a);
}

int64_t syssizeof(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return -1;
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &d)) return failed(), -1;
    return int64_t(uint64_t(d.nFileSizeHigh) << 32 | d.nFileSizeLow);
}

bool sysrename(const char *from, const char *to) {
    std::wstring wf, wt;
    if (!towide(from, wf) || !towide(to, wt)) return false;
    // A file replaces a file in one step; a directory cannot replace one,
    // so the empty directory that holds the name goes first (and comes back
    // should the move fail).
    if (isdirattr(attributes(wf)) && isdirattr(attributes(wt))) {
        if (!RemoveDirectoryW(wt.c_str())) return failed();
        if (MoveFileExW(wf.c_str(), wt.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD e = GetLastError();
        CreateDirectoryW(wt.c_str(), nullptr);
        return noteerr(e), false;
    }
    // Written through: the move is on the disk when the call returns, as
    // a synced directory would have it elsewhere.
    return MoveFileExW(wf.c_str(), wt.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? true
               : failed();
}

// No call of the system swaps two names (a directory cannot replace another
// in one step): the caller moves the one aside, the other in, and mends a
// run that ended between the two.
bool sysexchange(const char *, const char *) {
    return noteerr(ERROR_NOT_SUPPORTED), false;
}

// The names of a directory have no call of their own to be made durable:
// NTFS keeps them in its journal, and sysrename writes a move through.
bool syssyncdir(const char *) {
    return true;
}

bool sysremove(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return false;
    if (!DeleteFileW(w.c_str())) return failed();
    return true;
}

bool sysmkdir(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return false;
    if (!CreateDirectoryW(w.c_str(), nullptr)) return failed();
    return true;
}

bool sysrmdir(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return false;
    if (!RemoveDirectoryW(w.c_str())) return failed();
    return true;
}

bool syslistdir(const char *path, std::vector<std::string> &names) {
    names.clear();
    std::wstring w;
    if (!towide(path, w)) return false;
    if (!w.empty() && w.back() != L'\\' && w.back() != L'/' && w.back() != L':') w += L'\\';
    w += L'*';
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileExW(w.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? true : (noteerr(e), false);
    }
    do {
        if (wcscmp(d.cFileName, L".") != 0 && wcscmp(d.cFileName, L"..") != 0)
            names.push_back(narrow(d.cFileName));
    } while (FindNextFileW(h, &d));
    const DWORD e = GetLastError();
    FindClose(h);
    return e == ERROR_NO_MORE_FILES ? true : (noteerr(e), false);
}

bool systempdir(const std::string &prefix, std::string &made) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int tries = 0; tries < 100; tries++) {
        uint64_t x = sysuniqueseed() ^ uint64_t(tries) * 0x9E3779B97F4A7C15u;
        x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9u;
        x = (x ^ x >> 27) * 0x94D049BB133111EBu;
        x ^= x >> 31;
        std::string t = prefix;
        for (int i = 0; i < 6; i++, x /= 62)
            t += digits[x % 62];
        std::wstring w;
        if (!towide(t.c_str(), w)) return false;
        if (CreateDirectoryW(w.c_str(), nullptr)) {
            made = std::move(t);
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return failed();
    }
    return noteerr(ERROR_ALREADY_EXISTS), false;
}

namespace {
// The name of the file an open handle holds, as sysrealpath gives it; empty
// when it cannot be had.
std::string finalpath(HANDLE h) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, full.data(), static_cast<DWORD>(full.size()), 0);
    if (n >= full.size()) {
        full.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, full.data(), static_cast<DWORD>(full.size()), 0);
    }
    if (n == 0 || n >= full.size()) return failed(), std::string();
    full.resize(n);
    // "\\?\C:\dir" as C:\dir, "\\?\UNC\host\share" as \\host\share.
    std::wstring_view v = full;
    if (v.substr(0, 8) == L"\\\\?\\UNC\\") return "\\\\" + narrow(v.data() + 8, v.size() - 8);
    if (v.substr(0, 4) == L"\\\\?\\") v.remove_prefix(4);
    return narrow(v.data(), v.size());
}
} // namespace

std::string sysrealpath(const char *path) {
    std::wstring w;
    if (!towide(path, w)) return {};
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(), std::string();
    std::string real = finalpath(h);
    CloseHandle(h);
    return real;
}

bool sysopennolink(const char *path, sysfile &f, int64_t &size, std::string &real) {
    size = -1;
    real.clear();
    std::wstring w;
    if (!towide(path, w)) return false;
    // The reparse point itself, should the name be one (a symbolic link, a
    // junction), is what opens: it is refused below.
    HANDLE h = openread(w, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!h) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular =
        isregular(h, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, info);
    if (!regular) {
        CloseHandle(h);
        return noteerr(ERROR_INVALID_PARAMETER, syserr::notregular), false;
    }
    real = finalpath(h);
    if (real.empty()) {
        const DWORD e = lasterror;
        CloseHandle(h);
        return noteerr(e), false;
    }
    size = int64_t(uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    f.h = reinterpret_cast<intptr_t>(h);
    return true;
}

uint64_t sysclockns() {
    static const uint64_t hz = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return uint64_t(f.QuadPart);
    }();
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    const uint64_t ticks = uint64_t(t.QuadPart);
    // In two parts, so that the product does not overflow.
    return ticks / hz * 1000000000u + ticks % hz * 1000000000u / hz;
}

uint64_t sysuniqueseed() {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    return uint64_t(GetCurrentProcessId()) << 32 ^ uint64_t(t.QuadPart) ^ GetTickCount64() << 20;
}

// ---------------------------------------------------------------- the console

namespace {
HANDLE stdhandle(sysstd s) {
    return GetStdHandle(s == sysstd::in    ? STD_INPUT_HANDLE
                        : s == sysstd::out ? STD_OUTPUT_HANDLE
                                           : STD_ERROR_HANDLE);
}
} // namespace

bool sysisterm(sysstd s) {
    DWORD mode;
    return GetConsoleMode(stdhandle(s), &mode) != 0;
}

bool sysinwaiting() {
    HANDLE h = stdhandle(sysstd::in);
    switch (GetFileType(h)) {
    case FILE_TYPE_PIPE: {
        DWORD avail = 0;
        // A peek that fails (the writer gone, or a pipe that cannot be
        // peeked, as a POSIX pipe under wine) says nothing is there: an
        // answer is then written at once rather than held back.
        return PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) && avail > 0;
    }
    case FILE_TYPE_CHAR:
        return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    case FILE_TYPE_DISK:
        return true; // a file never waits
    default:
        return false;
    }
}

int64_t sysreadin(void *buf, size_t n) {
    const int64_t got = readsome(stdhandle(sysstd::in), buf, n, nullptr);
    // ^Z, then Enter, ends what is typed at the console.
    if (got > 0 && *static_cast<const char *>(buf) == 0x1A && sysisterm(sysstd::in)) return 0;
    return got;
}

void syswriteerr(const char *s, size_t n) {
    // Line ends as Windows programs write them.
    HANDLE h = stdhandle(sysstd::err);
    std::string out;
    out.reserve(n + 16);
    for (size_t i = 0; i < n; i++) {
        if (s[i] == '\n') out += '\r';
        out += s[i];
    }
    for (size_t done = 0; done < out.size();) {
        DWORD put = 0;
        if (!WriteFile(h, out.data() + done, static_cast<DWORD>(out.size() - done), &put,
                       nullptr) ||
            put == 0)
            return;
        done += put;
    }
}

bool sysouttoerr() {
    // What the stream holds unwritten is dropped: the buffer emptied as a
    // flush leaves it.
    stdout->_ptr = stdout->_base;
    stdout->_cnt = 0;
    std::clearerr(stdout);
    if (_dup2(_fileno(stderr), _fileno(stdout)) != 0) return false;
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    return true;
}

std::string sysusercodeset() {
    const UINT cp = usercp();
    switch (cp) {
    case CP_UTF8:
        return "UTF-8";
    case 20932:
    case 51932:
        return "EUC-JP";
    default:
        return "CP" + std::to_string(cp);
    }
}

void sysputout(const void *p, size_t n) {
    // (The system's C library has no fwrite without the lock.)
    if (std::fwrite(p, 1, n, stdout) != n) outgone();
}

bool sysflushout() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    outgone();
    return false;
}

// ---------------------------------------------------------------- what the user types

void sysargs(int &argc, char **&argv) {
    int n = 0;
    wchar_t **wargv = nullptr, **wenv = nullptr;
    crtstartup startup{0};
    if (__wgetmainargs(&n, &wargv, &wenv, 0, &startup) != 0 || !wargv) return;
    names.args.clear();
    for (int i = 0; i < n; i++)
        names.args.push_back(narrow(wargv[i]));
    names.argv.clear();
    for (std::string &a : names.args)
        names.argv.push_back(a.data());
    names.argv.push_back(nullptr);
    argc = n;
    argv = names.argv.data();
}

const char *sysgetenv(const char *name) {
    const wchar_t *v = _wgetenv(wide(name).c_str());
    if (!v) return nullptr;
    std::string &s = names.env[name];
    s = narrow(v);
    return s.c_str();
}

bool sysnamecode(unsigned winpage) {
    const UINT before = namecp();
    names.cp = winpage;
    return names.cp != before;
}

void sysconsolecode(unsigned winpage) {
    if (winpage != CP_UTF8 || !sysisterm(sysstd::out)) return;
    const UINT out = GetConsoleOutputCP(), in = GetConsoleCP();
    if (out == CP_UTF8 && in == CP_UTF8) return;
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    SetConsoleCP(CP_UTF8);
    if (!console.outcp) std::atexit(restoreconsole);
    console.outcp = out;
    console.incp = in;
}

size_t syslastsep(const std::string &path) {
    // Shift-JIS has '\' as the second byte of a character (表): the name
    // is read a character at a time.
    const bool sjis = namecp() == 932;
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); i++) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (b == '/' || b == '\\')
            last = i;
        else if (sjis && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)))
            i++;
    }
    return last;
}

bool sysabspath(const std::string &path) {
    if (path.empty()) return false;
    const char c = path[0];
    return c == '/' || c == '\\' ||
           (path.size() >= 2 && path[1] == ':' &&
            ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')));
}

// ---------------------------------------------------------------- signals

namespace {
void installhandler() {
    if (signals.installed) return;
    signals.installed = true;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &signals.mainthread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(onctrl, TRUE);
}
} // namespace

void syscatch(syssig s, void (*fn)(int), bool unlessignored) {
    // A console whose ^C the process was started to ignore never calls the
    // handler for it: that is the start-up's ignoring, kept.
    (void)unlessignored;
    signals.fn[static_cast<int>(s)] = fn;
    signals.ignored[static_cast<int>(s)] = false;
    installhandler();
}

void sysignore(syssig s) {
    // A broken pipe is then a failed write, as it is where the signal is
    // ignored elsewhere.
    signals.fn[static_cast<int>(s)] = nullptr;
    signals.ignored[static_cast<int>(s)] = true;
    installhandler();
}

void sysnofsizesignal() {
    // Windows has no file-size signal: a write past a limit fails anyway.
}
