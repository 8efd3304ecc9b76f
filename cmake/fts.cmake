# The full-text index (src/files/fts*.cpp) is an SQLite database: Debian's
# libsqlite3-dev, whose library has FTS5 and its trigram tokenizer. It is
# linked by name, so that a static program takes libsqlite3.a (with libm,
# which its ranking needs).
#
# A cross build (s390x, Windows) has no SQLite of its target, nor does
# Debian ship SQLite's sources to build one: it leaves the module and its
# tests out (fts_skipsources, fts_skiptests), as cmake/web.cmake leaves out
# the HTTP library. Code that uses the module asks KOTOMARU_FTS.
if(CMAKE_CROSSCOMPILING)
  set(kotomaru_fts OFF)
  set(fts_skipsources ".*/src/files/fts(write)?\\.cpp$")
  set(fts_skiptests ${CMAKE_SOURCE_DIR}/tests/files/fts_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/commands/textsearch_test.cpp)
else()
  set(kotomaru_fts ON)
  set(fts_skipsources "")
  set(fts_skiptests "")
  find_path(SQLITE3_INCLUDE sqlite3.h REQUIRED)
  find_library(SQLITE3_LIBRARY sqlite3 REQUIRED)
endif()

function(kotomaru_ftslink target)
  if(kotomaru_fts)
    target_link_libraries(${target} PUBLIC sqlite3 m)
    target_compile_definitions(${target} PUBLIC KOTOMARU_FTS=1)
  endif()
endfunction()
