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
// Whether the input that readline ended was ended by a read that failed
// (what was read before it was returned).
bool inputfailed();
// Whether readline would return at once: a line, or the end of the input,
// is waiting (read ahead, or ready to be read). A program that answers
// line by line writes its answers out when none is, so that a program at
// the other end gets each answer before it sends the next line, and a
// batch of lines is answered in few writes.
bool inputwaiting();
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
