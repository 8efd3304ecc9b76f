// The standard streams beside standard output (which the output writer
// owns): search terms read line by line from standard input, progress lines
// on standard error, and standard output turned to standard error once it
// has failed.
#pragma once

#include <string>

// The next line of standard input without its line end (LF or CR LF): 1 and
// the line; 0 at the end of input (a last line without a line end is still
// a line); -1 when a signal interrupted the wait, so that the caller can
// take its safe point and call again.
int readline(std::string &line);
// The same with lines of at most max bytes: a longer one is read to its
// end and dropped, and gives 2 (line empty), so that no line of any length
// costs more memory than max.
int readline(std::string &line, size_t max);
// Whether more input is there already, without waiting for it: bytes
// after the last line read are buffered, or standard input can be read now
// and gives some (read ahead into the buffer).
bool inputwaiting();
// The same for a whole line: readline would give the next one without
// waiting (the buffer holds its end, or the input has ended after it),
// reading ahead what standard input has now. A part of a line is not
// enough: its writer may be waiting for the answers so far.
bool linewaiting();
// Whether the input that readline ended was ended by a read that failed
// (what was read before it was returned).
bool inputfailed();
// Whether standard error is a terminal (a progress line is shown only then).
bool erristerm();
// Whether standard output is (a terminal keeps the stream's line buffering).
bool outisterm();
// Writes s to standard error as it is, unbuffered.
void puterr(const char *s);

// Drops whatever standard output still holds unwritten and sends it to
// standard error from here on: once standard output has failed, the one
// message that says so then goes through the ordinary writer. False when
// that cannot be done.
bool stdouttoerr();

// Forgets what was read ahead of the lines returned so far (for tests).
void consolereset();
