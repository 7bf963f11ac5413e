# The install folders of Orvanta's pieces, shared by the install rules and by the code that finds
# the pieces from the folder of the running executable.
include(GNUInstallDirs)
set(ORVANTA_INSTALL_COMPANION_DIR "${CMAKE_INSTALL_LIBEXECDIR}/orvanta")
set(ORVANTA_INSTALL_RESOURCES_DIR "${CMAKE_INSTALL_DATADIR}/orvanta")
