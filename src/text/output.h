// The single path by which text reaches standard output: internal Shift-JIS
// written as JIS, EUC or Shift-JIS, with external-character substitutes and
// line folding; and the conversion of typed search terms back to Shift-JIS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Substitutes of the external characters L = 0xF0..0xF8, T = 0x40..0xFF,
// at (L - 0xF0) * 192 + (T - 0x40); none, or internal text (maybe empty).
constexpr int gaijirows = 9;
constexpr int gaijicols = 192;
extern std::optional<std::string> gaijitab[gaijirows * gaijicols];
// Entries whose text is UTF-8 (from a -g file read as UTF-8 under UTF-8
// output): the writer writes them as they stand, never through the
// Shift-JIS conversion.
extern bool gaijiutf8[gaijirows * gaijicols];

// Gives standard output a buffer of 64 KiB when it is not a terminal; called
// once at the start of the run, before anything is written.
void outputinit();

// One byte of internal text; 0 ends a string (and any JIS shift). Returns 0.
int kputc(int c);
// The same as kputc(0).
int kflush();
// The substitute of code (l, t), or "[%02x%02x]" in a buffer the next call reuses.
const char *gaijistr(int l, int t);
// The substitute of code (l, t) when it is held in UTF-8 (gaijiutf8), else
// null: a writer of UTF-8 takes it as it stands, whatever the output code.
const char *gaijiutf8str(int l, int t);
// Appends internal text (up to its end or a NUL) as UTF-8, as the output
// writer writes it under -cu: with substitute an external character as its
// substitute (one held in UTF-8 as it stands, another converted without
// substituting again) or else its code form; without, every pair as
// utf8pair converts it. A lead byte without its second byte is dropped.
void textutf8(std::string &out, std::string_view s, bool substitute = true);
// Bytes written as they stand, any JIS shift ended first (UTF-8
// substitutes under UTF-8 output); -1 for a null string.
int putasis(const char *s);
// Message output with substitution; -1 for a null string.
int putmsg(const char *s);
// Text output with substitution and folding at settings.width; -1 for null.
int puttext(const char *s);
// Formats into msgbuf and writes it with putmsg; returns putmsg's result.
int putmsgf(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));
// While set, putmsg hands every message (internal text) to fn instead of
// writing it: a front end that reports messages in its own form (JSON)
// collects them. Null: messages are written again.
void setmsgsink(void (*fn)(const char *msg));
// Bytes written to standard output as they are, for a front end that does
// its own encoding (JSON); a safe point like kputc.
void putbytes(const char *s, size_t n);
// The same with a line end after them.
void putline(const char *s, size_t n);
// Ends any JIS shift and flushes standard output, so that a program reading
// the output sees everything written so far (after each term of a run fed
// from standard input).
void putflush();
// Appends internal text (up to its end or a NUL) to out in UTF-8 as -cu
// prints it without folding: external characters as their substitutes (one
// a -g file gave in UTF-8 as it stands), a pair without a UTF-8 form as
// "[xxxx]", 0x80 as "[80]", a lead byte without its second byte dropped;
// for the writers of files that hold UTF-8 (the export formats). Whatever
// the output code is; safe on any thread while the substitutes stay as
// they are (they are read at the start of the run).
void utf8text(std::string &out, std::string_view s);
// A search term as typed (in the output code) converted to Shift-JIS, in a
// buffer the next call reuses; the caller may write into it. Null only for
// UTF-8 input that is malformed or has a character without a Shift-JIS form.
char *tosjis(const char *s);
// The same, for a term typed in code, into out; false where tosjis gives null.
bool tosjis(const char *s, int16_t code, std::string &out);

// Ends any JIS shift, flushes standard output and exits with the status;
// when standard output could not be written, says so on standard error and
// exits with the failure status instead.
[[noreturn]] void progexit(int status);
// What progexit calls with the status in place of exiting (null: nothing),
// for a harness that must regain control; should it return, the program
// exits all the same.
void setexit(void (*fn)(int status));
// Prints the usage text (through the function the driver installs) and ends
// the program with status 1.
[[noreturn]] void usage();
void setusage(void (*fn)());
// Prints the usage text without ending the program.
void putusage();

// Forgets the shift state, any pending lead byte and every substitute (for tests).
void outputreset();
