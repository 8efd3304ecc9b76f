// The files that a term's search reads, opened through a termfiles object:
// closed again when the term ends, or, in a run that keeps them (terms read
// from standard input, a server), left open for the next term, which finds
// them open and reads on with their page caches.
#pragma once

class termfiles {
  public:
    termfiles();
    ~termfiles();
    termfiles(const termfiles &) = delete;
    termfiles &operator=(const termfiles &) = delete;
    // Opens the reader on path, or finds it kept open on that path; a reader
    // kept open on another file is closed first. 0, or -1 (the reader has
    // printed why).
    int idx(const char *path);
    int lst(const char *path);
    int dat(const char *path);

  private:
    // What this term opened and closes at its end (none when files are kept).
    bool idx_ = false, lst_ = false, dat_ = false;
};

// Whether the files stay open from one term to the next; turning it off
// closes what is kept.
void keepfiles(bool keep);
// Closes whatever is kept open.
void releasefiles();
