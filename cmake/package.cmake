# Installation, and the packages CPack makes of it: a Debian package of the
# Linux build, a zip of the Windows build.
include(GNUInstallDirs)
install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    install(FILES ${CMAKE_SOURCE_DIR}/doc/tovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "The tovik developers")
set(CPACK_PACKAGE_CONTACT "The tovik developers <tovik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Start a program, or open a document in its associated program")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
    # The desktop's association library is loaded only to open documents.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-0")
endif()
include(CPack)
