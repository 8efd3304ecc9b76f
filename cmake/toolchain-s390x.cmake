# Cross build for s390x (big-endian), with Debian's g++-s390x-linux-gnu; the
# programs run on this host under qemu-user (tools/bigendian.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(s390xroot /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${s390xroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No binfmt handler is assumed: every s390x program is started through qemu,
# with the cross libraries. LD_LIBRARY_PATH keeps the loader to them where
# the host's loader cache also names s390x libraries of Debian's multiarch
# libc6:s390x (installed for its iconv modules, GCONV_PATH).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x -L ${s390xroot}
  -E LD_LIBRARY_PATH=${s390xroot}/lib -E GCONV_PATH=/usr/lib/s390x-linux-gnu/gconv)
