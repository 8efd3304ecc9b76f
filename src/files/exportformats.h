// The export formats by name, one row each: what --export=NAME writes and
// the writer that writes it.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "files/exportrec.h"

struct exportformat {
    const char *name; // yomitan, stardict, dictd
    bool directory;   // the output is a directory, else one file
    // The format keeps the kanji dictionary's entries as kanji records
    // (exportwriter::kanji); in the others they are entries like any other.
    bool kanji;
    std::unique_ptr<exportwriter> (*make)(); // a new writer of the format
};

// The formats of this build: none in a build without zlib and minizip (a
// cross build).
std::span<const exportformat> exportformats();
// The format of that name; null when there is none.
const exportformat *findexportformat(std::string_view name);
