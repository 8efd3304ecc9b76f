// The export in the format of other dictionary programs (--export=FORMAT
// --output=PATH): the entries the export gives (commands/export.h), each
// turned into a record of files/exportrec.h and handed to the writer of
// the format, which writes the output under a temporary name and puts it in
// place only when it is complete.
#pragma once

#include <cstdint>
#include <string>

#include "commands/results.h"
#include "commands/session.h"
#include "files/exportformats.h"

struct exportjob {
    const exportformat *format = nullptr;
    std::string path;     // where the output goes: a file or a directory
    std::string revision; // of the dictionary as the output names it
};

// Writes the request's menu and index rows in the job's format: every entry
// of the export once, in UTF-8; with the whole main text, a format that
// keeps kanji records gets the kanji dictionary's as well. Messages go to
// out: what the export found wrong, why the output could not be written
// (then nothing is written, PATH stays as it was), what the format left
// out. progress as for exporttext. 0, or -1 when nothing was written.
int exportto(session &s, const request &rq, const exportjob &job, resultwriter &out,
             void (*progress)(const char *what, uint64_t done, uint64_t total) = nullptr);
