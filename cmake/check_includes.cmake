# Fails when one of FILES includes a header its folder must not use. The folders' rules (which Qt
# headers index/ and platform/ may not use, which project-file layers a layer may use) are given by
# the build that runs it:
#   cmake -DFILES=a;b -DROOT= -DFORBIDDEN= [-DALLOWED=] [-DNAMES_FILE= [-DNAMES_PREFIX=]] -DMESSAGE= -DSTAMP= -P
# FORBIDDEN: a regular expression matched against each included header as written between the
#   brackets or quotes; ALLOWED: one that lets a matched header through after all;
# NAMES_FILE: further forbidden header names, one a line, written bare or after NAMES_PREFIX;
# MESSAGE: the first line of the failure, followed by each offending line, its file relative to ROOT.
# STAMP is touched when nothing offends.
cmake_minimum_required(VERSION 3.25)
set(names)
if(NAMES_FILE)
  file(STRINGS ${NAMES_FILE} names)
endif()
set(violations)
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
    set(offends FALSE)
    if(header MATCHES "${FORBIDDEN}")
      set(offends TRUE)
    elseif(names)
      set(name "${header}")
      if(NAMES_PREFIX)
        string(REGEX REPLACE "${NAMES_PREFIX}" "" name "${header}")
      endif()
      if(name IN_LIST names)
        set(offends TRUE)
      endif()
    endif()
    if(offends AND ALLOWED AND header MATCHES "${ALLOWED}")
      set(offends FALSE)
    endif()
    if(offends)
      file(RELATIVE_PATH where ${ROOT} ${file})
      string(STRIP "${line}" line)
      list(APPEND violations "  ${where}: ${line}")
    endif()
  endforeach()
endforeach()
if(violations)
  string(REPLACE ";" "\n" violations "${violations}")
  message(FATAL_ERROR "${MESSAGE}:\n${violations}")
endif()
file(TOUCH ${STAMP})
