// The operating system behind one small interface, so that everything above
// it is the same on every system: files opened, read and written at
// positions; names made afresh, renamed over others, removed and locked;
// directories; the standard streams where they meet the system; the signals
// that end a run; the user's character set. sysio_posix.cpp is the POSIX
// side; another system's side implements the same functions.
//
// A read or a write is one transfer and may be short: the caller asks again
// for the rest. Paths are bytes as the user typed them; a system that names
// its files in another form converts them on its side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a failed call met, as far as the callers tell failures apart. The
// last failure of the calling thread is kept for syslasterr and syserrtext
// (a call that succeeds leaves it as it was).
enum class syserr : uint8_t {
    none,
    notfound,    // the name, or a directory on its way, does not exist
    denied,      // no permission
    exists,      // the name is taken (an exclusive create, a directory)
    notregular,  // a file to be read that is a directory, a FIFO or a device
    busy,        // a lock that another process holds
    nospace,     // the disk is full, or the file-size limit is reached
    interrupted, // a signal ended the wait for standard input
    unsupported, // the system or its file system does not offer the call
    other,       // anything else: an I/O error above all
};
syserr syslasterr();
// The last failure in the system's own words ("No space left on device").
const char *syserrtext();

// ---------------------------------------------------------------- files

// An open file. Only this interface looks inside the handle.
struct sysfile {
    intptr_t h = -1;
    bool isopen() const { return h != -1; }
};

// Opens an existing file read-only, in binary. With regularonly only a
// regular file is taken (notregular for any other) and the opening never
// waits (as for a FIFO's writer). size: the size of a regular file, else -1.
bool sysopen(const char *path, bool regularonly, sysfile &f, int64_t &size);
// Opens an existing regular file as sysopen with regularonly does, but never
// through a symbolic link at the last component of path (notregular for
// one), and tells where the file opened lies: real is its absolute path,
// the links on its way resolved, as the file system names the file opened
// (a name that another file has taken meanwhile fails the call).
bool sysopennolink(const char *path, sysfile &f, int64_t &size, std::string &real);
// Creates a file, readable by everyone and writable by its owner (less what
// the user's settings withhold): for reading and writing, only where the
// name is free (exists otherwise), or with replace for writing, truncating
// a file of that name.
bool syscreate(const char *path, bool replace, sysfile &f);
// Closes the file. The handle is gone either way; false says that closing
// failed (for a file written, its data may not all be stored).
bool sysclose(sysfile &f);
// One transfer of up to n bytes at offset: the count, which may be short of
// n before the end of the file, 0 at its end, or -1.
int64_t sysreadat(sysfile f, uint64_t offset, void *buf, size_t n);
// The same from where the last read ended (a pipe has no positions).
int64_t sysread(sysfile f, void *buf, size_t n);
// One transfer of up to n bytes written at offset: the count, possibly short
// of n, or -1.
int64_t syswriteat(sysfile f, uint64_t offset, const void *buf, size_t n);
// The same after what was last written (a pipe has no positions).
int64_t syswrite(sysfile f, const void *buf, size_t n);
// Makes what has been written to f durable: on the device, not only in the
// system's cache, by the time it returns (a file renamed into place is
// synced first, so that a power cut leaves the old file or the new one,
// never an empty one).
bool syssync(sysfile f);

// The size of an open file now (it may have changed since it was opened),
// or -1.
int64_t sysfilesize(sysfile f);

// A read-only mapping of the first len bytes of an open file: the file's
// bytes at base, read from it as they are touched. They stay those of the
// file mapped when its name is given to another (a file renamed over it).
// Should the file shrink while mapped, or the system fail to read a page
// of it, no signal comes: the bytes that cannot be had read as zeros from
// there on, and sysmaplost says so.
struct sysmapping {
    const char *base = nullptr;
    uint64_t len = 0;
    int slot = -1; // the system side's own
    bool ismapped() const { return base != nullptr; }
};
// Maps len bytes (from 1) of f; false where the system maps no such file,
// or none at all: the caller reads the file instead.
bool sysmap(sysfile f, uint64_t len, sysmapping &m);
// Undoes a mapping (the file stays open).
void sysunmap(sysmapping &m);
// Whether some of the mapping's bytes could not be had from the file since
// it was mapped.
bool sysmaplost(const sysmapping &m);

// An exclusive lock, taken without waiting, on the lock file at path (made
// when missing): the file stays open in f for as long as the lock is held,
// and the one locked is the one under the name at that moment. busy when
// another process holds it; any other failure means that the file cannot
// be made or locked there (a file made for it is removed again). The holder
// lets go by removing the file, then closing f.
bool syslock(const char *path, sysfile &f);

// ---------------------------------------------------------------- names

enum class syskind : uint8_t { none, regular, directory, other };
// What path names, through symbolic links; none when nothing (or when that
// cannot be had).
syskind syskindof(const char *path);
// The same for the name itself: a symbolic link is other, wherever it leads.
syskind sysnamekind(const char *path);
// The size in bytes of the file at path, or -1.
int64_t syssizeof(const char *path);
// Renames from to to: a file replaces a file of that name, a directory an
// empty directory (as systempdir makes to reserve a name), in one step
// where the system can.
bool sysrename(const char *from, const char *to);
// Swaps two names in one step: each then names what the other named, so
// that neither name is ever missing (a directory put in the place of
// another). unsupported, and nothing changed, where the system or the file
// system offers no such call (Windows, for one).
bool sysexchange(const char *a, const char *b);
// Makes the names in the directory at path durable (a file made, renamed
// or removed there), as syssync does for a file's bytes. A file system
// that keeps nothing to sync for a directory counts as synced; on Windows
// there is no such call, and a renamed file is written through instead.
bool syssyncdir(const char *path);
// Removes a file (never a directory).
bool sysremove(const char *path);
// A directory, readable by everyone; exists when the name is taken.
bool sysmkdir(const char *path);
// Removes an empty directory.
bool sysrmdir(const char *path);
// The names in a directory, "." and ".." left out, in the system's order.
bool syslistdir(const char *path, std::vector<std::string> &names);
// A new directory whose name is prefix and six letters and digits, readable
// by everyone whatever the user's settings; its name in made.
bool systempdir(const std::string &prefix, std::string &made);
// The file path names as an absolute path, links resolved; empty when it
// cannot be had.
std::string sysrealpath(const char *path);
// Nanoseconds of a monotonic clock from a fixed point of the system's; never
// goes back (for measuring how long something takes).
uint64_t sysclockns();
// A number that differs between processes and between calls, the seed of
// names that must be new.
uint64_t sysuniqueseed();

// ---------------------------------------------------------------- the console

enum class sysstd : uint8_t { in, out, err };
// Whether the stream is a terminal (a console).
bool sysisterm(sysstd s);
// Waits for standard input, then reads up to n bytes of it: the count, 0 at
// the end of the input, or -1 (interrupted when a signal ended the wait,
// even where the signal's handler asks for restarted calls).
int64_t sysreadin(void *buf, size_t n);
// Whether a read of standard input would not wait: input is there, or its
// end has come.
bool sysinwaiting();
// Writes to standard error as it is, unbuffered; what cannot be written is
// dropped.
void syswriteerr(const char *s, size_t n);
// Hands n bytes to the C library's standard output stream, without the
// stream's lock where the library has such a call (one thread writes). A
// write that fails because the reader of standard output went away runs
// the broken-pipe handler (syscatch) where the system sends no signal.
void sysputout(const void *p, size_t n);
// Flushes the C library's standard output stream: false when writing it
// has failed, now or before (the handler as for sysputout).
bool sysflushout();
// Drops what the C library's standard output holds unwritten and sends
// standard output to standard error from here on.
bool sysouttoerr();
// The character set the user works in, named as the system names it
// ("UTF-8", "eucJP", "CP932"); empty when the user has chosen none. On
// Windows that of the console, or with none the system's code page.
std::string sysusercodeset();

// ---------------------------------------------------------------- what the user types

// The arguments, the environment and the names of files reach the program
// as bytes in the code of the run (a kanji code of base/settings.h). POSIX
// hands over the bytes as they were typed. Windows holds them in UTF-16,
// converted here from and to the code page of that code: Shift-JIS (932,
// also for JIS, whose names are ASCII), EUC-JP (20932) or UTF-8; the
// console's until sysnamecode says otherwise.

// argv in the code of the run (Windows: the command line read again).
void sysargs(int &argc, char **&argv);
// The value of an environment variable in the code of the run, or null;
// valid until the next call for the same name.
const char *sysgetenv(const char *name);
// The code of the run from here on, by its Windows code page (the output
// code table's); true when the arguments and the environment read so far
// were read in another, and must be read again.
bool sysnamecode(unsigned winpage);
// The run prints in that code: a Windows console is switched to UTF-8 for
// the run when that is UTF-8, and given back its code page when the run ends.
void sysconsolecode(unsigned winpage);

// The place of the last separator in path: '/', on Windows '\' too (but no
// byte of a two-byte character); npos when there is none.
size_t syslastsep(const std::string &path);
// Whether path names its place without the current directory: it begins
// with '/' (on Windows also with '\' or a drive letter and ':').
bool sysabspath(const std::string &path);

// ---------------------------------------------------------------- signals

enum class syssig : uint8_t {
    interrupt, // SIGINT: ^C (and on a console ^Break)
    terminate, // SIGTERM
    hangup,    // SIGHUP: the terminal went away
    brokenpipe // SIGPIPE: the reader of standard output went away
};
// fn runs when the signal arrives, with the C library's number of the
// signal; it must be async-signal-safe. With unlessignored the signal keeps
// being ignored when the process was started so (nohup, a background job).
// A system without the signal takes no action.
void syscatch(syssig s, void (*fn)(int), bool unlessignored);
// The signal is ignored from now on (a server that goes on when a client's
// connection breaks).
void sysignore(syssig s);
// A write beyond the file-size limit fails (nospace) instead of the signal
// ending the process.
void sysnofsizesignal();
