# The include scanner with both rule sets the build gives it: a file that offends is named with
# its line and the build's message, one that does not is let through and the stamp is touched.
#   cmake -DSCANNER=.../check_includes.cmake -DWORK=<scratch folder> -P check_includes_tests.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/index ${WORK}/platform/widgets ${WORK}/project-file/objects)
file(WRITE ${WORK}/names.txt "QWidget\nQLabel\n")

set(failures)
# run(<name> <expected result: 0 or 1> <text the output must hold, or empty> <arguments...>)
function(run name expected text)
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -DROOT=${WORK} -DSTAMP=${WORK}/stamp -P ${SCANNER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected EQUAL 0 AND NOT result EQUAL 0)
    list(APPEND failures "${name}: failed although nothing offends:\n${out}")
  elseif(expected EQUAL 0 AND NOT EXISTS ${WORK}/stamp)
    list(APPEND failures "${name}: no stamp")
  elseif(NOT expected EQUAL 0 AND result EQUAL 0)
    list(APPEND failures "${name}: passed although a file offends")
  elseif(NOT expected EQUAL 0 AND EXISTS ${WORK}/stamp)
    list(APPEND failures "${name}: stamp touched although a file offends")
  endif()
  if(text)
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
    string(FIND "${flat}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the output lacks \"${text}\":\n${out}")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(widget_rule "-DFORBIDDEN=^QtWidgets(/|$)" -DNAMES_FILE=${WORK}/names.txt "-DNAMES_PREFIX=^QtWidgets/"
                "-DMESSAGE=index/ and platform/ hold no widgets (only platform/widgets may include Qt Widgets)")
file(WRITE ${WORK}/index/clean.cpp "#include <QString>\n#include \"index/model.h\"\n#include <QtCore/QObject>\n")
file(WRITE ${WORK}/index/bare.cpp "#include <QString>\n  #  include <QWidget>\n")
file(WRITE ${WORK}/platform/prefixed.h "#include <QtWidgets/QLabel>\n")
file(WRITE ${WORK}/platform/module.h "#include <QtWidgets>\n")
run("widgets: a clean file" 0 "" "-DFILES=${WORK}/index/clean.cpp" ${widget_rule})
run("widgets: a bare name" 1
    "index/ and platform/ hold no widgets (only platform/widgets may include Qt Widgets): index/bare.cpp: # include <QWidget>"
    "-DFILES=${WORK}/index/clean.cpp\;${WORK}/index/bare.cpp" ${widget_rule})
run("widgets: a prefixed name" 1 "platform/prefixed.h: #include <QtWidgets/QLabel>"
    "-DFILES=${WORK}/platform/prefixed.h" ${widget_rule})
run("widgets: the whole module" 1 "platform/module.h: #include <QtWidgets>" "-DFILES=${WORK}/platform/module.h"
    ${widget_rule})

set(layer_rule "-DFORBIDDEN=^project-file/" "-DALLOWED=^project-file/(objects|core)/"
               "-DMESSAGE=project-file/objects may include only objects|core")
file(WRITE ${WORK}/project-file/objects/below.cpp
     "#include \"project-file/core/a.h\"\n#include \"project-file/objects/b.h\"\n#include <QString>\n")
file(WRITE ${WORK}/project-file/objects/above.cpp
     "#include \"project-file/core/a.h\"\n#include \"project-file/writer/encoder.h\"\n")
file(WRITE ${WORK}/project-file/objects/flat.cpp "#include \"project-file/core.h\"\n")
run("layers: below" 0 "" "-DFILES=${WORK}/project-file/objects/below.cpp" ${layer_rule})
run("layers: above" 1
    "project-file/objects may include only objects|core: project-file/objects/above.cpp: #include \"project-file/writer/encoder.h\""
    "-DFILES=${WORK}/project-file/objects/below.cpp\;${WORK}/project-file/objects/above.cpp" ${layer_rule})
run("layers: a header outside every layer" 1 "project-file/objects/flat.cpp: #include \"project-file/core.h\""
    "-DFILES=${WORK}/project-file/objects/flat.cpp" ${layer_rule})

file(REMOVE_RECURSE ${WORK})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
