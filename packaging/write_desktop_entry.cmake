# Installs one desktop entry whose Exec line names the installed program by its absolute path. It
# runs at install time, so the prefix given to `cmake --install --prefix` is the one written.
# In: ORVANTA_ENTRY_TEMPLATE, ORVANTA_ENTRY_NAME, ORVANTA_ENTRY_PROGRAM (relative to the prefix),
# ORVANTA_ENTRY_SCRATCH (a folder of the build for the generated file).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${ORVANTA_ENTRY_PROGRAM}")
string(ASCII 1 control_first)
string(ASCII 31 control_last)
string(ASCII 127 control_delete)
if(program MATCHES "[${control_first}-${control_last}${control_delete}]")
  message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a control character: ${program}")
endif()
# One quoted argument: '"', '`', '$' and '\' take a backslash inside the quotes; then the value's own
# escapes double every backslash, and '%' becomes "%%" so that it is no field code.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" ORVANTA_ENTRY_EXEC "${quoted}")
configure_file("${ORVANTA_ENTRY_TEMPLATE}" "${ORVANTA_ENTRY_SCRATCH}/${ORVANTA_ENTRY_NAME}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ORVANTA_ENTRY_DATADIR}/applications" TYPE FILE
     FILES "${ORVANTA_ENTRY_SCRATCH}/${ORVANTA_ENTRY_NAME}")
