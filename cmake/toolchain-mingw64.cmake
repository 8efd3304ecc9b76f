# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# flavour, whose C++ runtime has std::thread); the programs run on this host
# under Debian's wine64 (tools/windows.sh), in the wine prefix WINEPREFIX
# names (tools/winerun.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(mingwroot /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH ${mingwroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_CURRENT_LIST_DIR}/../tools/winerun.sh)
