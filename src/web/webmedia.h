// The multimedia files the web page may serve: only a file that a link
// table of the dictionary names, found where its kind of link puts it, and
// lying (symbolic links resolved) inside one of the dictionary directories.
// A file is known to the page by its table and name, /media/T/NAME.EXT, so
// no path of the file system ever reaches the server from outside.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "files/picture.h" // pictype

// What a servable file is, from its first bytes (a picture the browser
// shows in the page) or else from its kind's extension (offered for
// download).
struct mediainfo {
    std::string url;     // /media/T/NAME.EXT, the name percent-encoded
    std::string name;    // NAME.EXT
    std::string type;    // its media type
    bool inpage = false; // a still picture in a format every browser displays
    uint64_t size = 0;
};

// Readies the checks for the dictionary directories dirs; forgets what an
// earlier call read. The functions below may then be called from any
// number of threads at once.
void mediaopen(const dirlist &dirs);
void mediaclose();

// The file a located link path (as the link display hands it over) stands
// for, when it may be served; none otherwise. Cached per path, and good
// until mediaclose.
const mediainfo *mediaforpath(const std::string &path);

// A request for /media/<table>/<file>: the file opened, with its facts,
// or the HTTP status that refuses it (404 for what no table names or the
// dictionary lacks, 403 for a file outside the dictionary directories or
// one that is no regular file).
struct mediafile {
    int status = 404;
    std::shared_ptr<rofile> file;
    mediainfo info;
};
mediafile mediaget(std::string_view table, std::string_view file);
