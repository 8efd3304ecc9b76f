// Fault injection at the system interface, for the test build of the
// programs (KOTOMARU_FAULTS): each call of the interface is counted by the
// kind of operation, and the one named by KOTOMARU_FAULT ("OP:K:KIND", as
// read:17:eio) fails as the system would fail it; K "*" fails every call of
// the kind (map:*:eio: files are read, never mapped), and several faults
// are parted by commas. KOTOMARU_FAULTLOG names a file that receives, when
// the process ends, the count of each kind ("read 23") and, when the fault
// of a numbered call was met, the line "fired read 17 eio".
// Only the sides of sysio.h include this.
#pragma once

#include <cstddef>
#include <cstdint>

enum class sysop : uint8_t {
    open,   // sysopen, sysopennolink, syscreate, systempdir's directory, the lock file
    read,   // sysreadat, sysread, sysreadin
    write,  // syswriteat, syswrite
    close,  // sysclose
    stat,   // syskindof, sysnamekind, syssizeof, sysfilesize, sysrealpath, sysopennolink's name
    rename, // sysrename, sysexchange
    remove, // sysremove, sysrmdir
    mkdir,  // sysmkdir
    list,   // syslistdir
    lock,   // syslock's lock itself
    sync,   // syssync, syssyncdir
    map,    // sysmap
    poll,   // sysinwaiting
};
constexpr int sysopcount = 13;

enum class faultkind : uint8_t {
    none,
    eio,     // EIO: the device failed
    nospace, // ENOSPC: the disk is full
    partial, // a read or write that moves only half the bytes asked for
    nosys,   // ENOSYS: the system does not offer the call
};

// Counts one call of op (moving n bytes, for reads and writes) and tells
// whether this is the call to fail, and how. A partial transfer of fewer
// than two bytes cannot be had: that call goes through unharmed.
faultkind sysfault(sysop op, size_t n = 0);
