# A cross build whose tests run on this host through CMAKE_CROSSCOMPILING_EMULATOR:
# CTest and the test discovery start the test programs through it, and the
# programs the tests start by path (kotomaru and the tools, also from a shell)
# are scripts of their names that start them through it; the programs
# themselves are built in target/. Sets testbin, the path the tests run.
set(crossbin ${CMAKE_BINARY_DIR}/target)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
foreach(prog kotomaru kotomaru-mkdict mkbench mkrevbench libraryexample)
  if(TARGET ${prog})
    set_target_properties(${prog} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${crossbin})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/${prog}
      CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${prog}>\" \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
set(testbin ${CMAKE_BINARY_DIR}/kotomaru)
