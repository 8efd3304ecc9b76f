# The export formats' writers (src/files/): deflate from zlib and zip files
# from minizip, zlib's own zip library (Debian's zlib1g-dev and
# libminizip-dev, found through pkg-config), linked into the core library
# and so into every program, statically where the program is.
#
# A cross build (s390x, Windows) has neither library for its target: it
# leaves the writers that need them and their tests out (export_skipsources,
# export_skiptests), and its exportformats() has no rows
# (KOTOMARU_EXPORTFORMATS is 0). The records' rules (files/exportrec.h)
# need no library and stay.
set(export_writers deflatequeue dictzip stardictwrite dictdwrite yomitanwrite)
set(export_skipsources "")
set(export_skiptests "")
if(CMAKE_CROSSCOMPILING)
  set(kotomaru_export OFF)
  foreach(w ${export_writers})
    list(APPEND export_skipsources ${CMAKE_SOURCE_DIR}/src/files/${w}.cpp)
  endforeach()
  # The writers' tests, those of the table of formats and the real readers',
  # and the command's, which reads what the writers wrote.
  foreach(t ${export_writers} exportformats exportreaders)
    list(APPEND export_skiptests ${CMAKE_SOURCE_DIR}/tests/files/${t}_test.cpp)
  endforeach()
  list(APPEND export_skiptests ${CMAKE_SOURCE_DIR}/tests/commands/exportto_test.cpp)
else()
  set(kotomaru_export ON)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZLIB REQUIRED zlib)
  pkg_check_modules(MINIZIP REQUIRED minizip)
endif()

# The tests that run the real readers of the formats (label readers),
# after the test that installs them when they are missing.
set(export_readertests ${CMAKE_SOURCE_DIR}/tests/files/exportreaders_test.cpp)
function(kotomaru_exporttests)
  if(NOT kotomaru_export)
    return()
  endif()
  add_test(NAME exportreaders-deps
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/deps.sh sdcv=sdcv /usr/sbin/dictd=dictd dict=dict
            unzip=unzip /usr/bin/timeout=coreutils
            /usr/lib/python3/dist-packages/jsonschema/__init__.py=python3-jsonschema
            /usr/lib/python3/dist-packages/fastjsonschema/__init__.py=python3-fastjsonschema)
  set_tests_properties(exportreaders-deps PROPERTIES FIXTURES_SETUP exportreaders
    LABELS readers TIMEOUT 900)
endfunction()

# The libraries for the core library. The headers are included as
# <zlib.h> and <minizip/zip.h>, from the system's own directory (minizip's
# directory itself holds names, as crypt.h, that the C library has too).
# minizip comes before zlib, which it needs, for a static link.
function(kotomaru_exportlibs target)
  if(kotomaru_export)
    target_link_directories(${target} PUBLIC ${MINIZIP_LIBRARY_DIRS} ${ZLIB_LIBRARY_DIRS})
    target_link_libraries(${target} PUBLIC ${MINIZIP_LIBRARIES} ${ZLIB_LIBRARIES})
    target_compile_definitions(${target} PUBLIC KOTOMARU_EXPORTFORMATS=1)
  else()
    target_compile_definitions(${target} PUBLIC KOTOMARU_EXPORTFORMATS=0)
  endif()
endfunction()
