// The shared message buffer: every message with arguments is formatted here
// before the output writer prints it.
#pragma once

#include <cstdarg>
#include <string>

// It grows to fit, so a long path or search term is printed whole.
extern std::string msgbuf;

// Formats into msgbuf and returns it.
const char *msgfmt(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));
const char *vmsgfmt(const char *fmt, va_list ap);
// The same into a string of the caller's (which any thread may use).
std::string vformat(const char *fmt, va_list ap);
