// The compiler's own source format (docs/source-format.md): a UTF-8 text
// of entries, kanji entries and front-matter sections, read into the
// dictionary model. Every bad line is reported as FILE:LINE: error.
#pragma once

#include <string>

#include "model.h"

// Reads one source file and appends what it holds to d. false when the
// file, or a media file it names, cannot be read (the system failed);
// errors in its lines are counted in diag.errors.
bool readsource(const std::string &path, dictionary &d);
// Forgets the media files taken from the sources read so far (for tests).
void sourcereset();
