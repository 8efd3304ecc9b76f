# kotomaru-web, the web page's server, and webload, its load client: for the
# server, the page's files of web/ built into the binary (its HTTP server is
# its own, tools/kotomaru-web/httpserver.cpp); for the load client and the
# server's program test, the client of an HTTP library (Debian's cpp-httplib,
# found through pkg-config). Their sources that include the library's
# header are compiled with UTF-8 literals, which the header needs; they hold
# no Japanese text. The server reads handwritten kanji with Debian's zinnia
# (libzinnia-dev, through pkg-config; its model, tegaki-zinnia-japanese, is
# read at run time, and the server works without it).
#
# A cross build (s390x, Windows) has no HTTP library nor zinnia of its
# target: it leaves the two programs and the tests that need them out
# (web_skipdirs, web_skiptests); the JSON API's own test still runs there.
if(CMAKE_CROSSCOMPILING)
  set(kotomaru_web OFF)
  set(web_skipdirs ${CMAKE_SOURCE_DIR}/tools/kotomaru-web ${CMAKE_SOURCE_DIR}/tools/webload)
  set(web_skiptests ${CMAKE_SOURCE_DIR}/tests/web/webserver_test.cpp)
else()
  set(kotomaru_web ON)
  set(web_skipdirs "")
  set(web_skiptests "")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  pkg_check_modules(ZINNIA REQUIRED IMPORTED_TARGET zinnia)
endif()

function(kotomaru_httplib target)
  target_link_libraries(${target} PRIVATE PkgConfig::HTTPLIB)
  get_target_property(srcs ${target} SOURCES)
  foreach(src ${srcs})
    if(NOT EXISTS ${src})
      continue()
    endif()
    file(READ ${src} text)
    if(text MATCHES "#include <httplib.h>")
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -fexec-charset=UTF-8)
    endif()
  endforeach()
endfunction()

# After the tools are made: the library, the page, and the installation.
function(kotomaru_webtargets)
  if(NOT kotomaru_web)
    return()
  endif()
  file(GLOB web_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  set(web_assets_cpp ${generated_dir}/webassets.cpp)
  add_custom_command(OUTPUT ${web_assets_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${web_assets_cpp} "-DFILES=${web_files}"
            -P ${CMAKE_SOURCE_DIR}/cmake/webassets.cmake
    DEPENDS ${web_files} ${CMAKE_SOURCE_DIR}/cmake/webassets.cmake
            ${CMAKE_SOURCE_DIR}/cmake/writeifchanged.cmake
    VERBATIM)
  kotomaru_httplib(webload)
  target_link_libraries(kotomaru-web-parts PRIVATE PkgConfig::ZINNIA)
  target_sources(kotomaru-web PRIVATE ${web_assets_cpp})
  target_include_directories(kotomaru-web PRIVATE ${CMAKE_SOURCE_DIR}/tools/kotomaru-web)
  install(TARGETS kotomaru-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kotomaru_manpages(kotomaru-web)
  install(FILES docs/web.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES completion/kotomaru.bash RENAME kotomaru-web
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()

# The tests of the server: its program test is a client of the HTTP library
# and runs the built server; the browser test (label browser) drives the
# page in headless chromium, installing what it needs when it is missing
# (the first run on a fresh machine fetches chromium's package).
function(kotomaru_webtests)
  if(NOT kotomaru_web)
    return()
  endif()
  kotomaru_httplib(webserver_test)
  add_dependencies(webserver_test kotomaru-web)
  target_compile_definitions(webserver_test PRIVATE KOTOMARU_WEB_BIN="$<TARGET_FILE:kotomaru-web>")
  add_test(NAME browser
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/web/browser.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(browser PROPERTIES LABELS browser TIMEOUT 1200)
endfunction()
