# writeifchanged(FILE CONTENT): writes CONTENT to FILE unless FILE holds it
# already, so that a generated source that did not change rebuilds nothing.
# For the generator scripts run with cmake -P.
function(writeifchanged file content)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${file} "${content}")
  endif()
endfunction()
