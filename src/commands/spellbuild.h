// Spelling index builder (--build-spelling).
#pragma once

// Builds the spelling index of the whole dictionary under outname in the
// current directory, from the open list (every record's headword) and text
// (the first line of an entry whose headword was cut), in the geometry of
// the open forward index; the driver opens and closes the three. 0 when the
// index was made, -1 after the message of what failed.
int buildspelling(const char *outname);
