// The page's files (web/), built into the program: the build writes their
// bytes into a source file of the build directory (cmake/webassets.cmake).
#pragma once

#include <cstddef>

struct webasset {
    const char *path; // as requested: "/" for index.html, "/NAME" for the others
    const char *type; // media type
    const unsigned char *data;
    size_t size;
};
extern const webasset webassets[];
extern const size_t webassetcount;
