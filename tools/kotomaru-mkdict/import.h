// Importers of the public EDICT and KANJIDIC files (EUC-JP, as Debian's
// edict and kanjidic packages install them) into the dictionary model.
// A line that cannot be used is skipped with a warning naming it; the
// import goes on.
#pragma once

#include <string>

#include "model.h"

// false when the file cannot be read or was interrupted.
bool importedict(const std::string &path, dictionary &d);
bool importkanjidic(const std::string &path, dictionary &d);
// The colophon (text 6) naming the imported data and its licence, unless
// the sources gave one.
void addcolophon(dictionary &d);
// Forgets the credits gathered from the files imported so far (for tests).
void importreset();
