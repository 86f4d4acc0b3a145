# Installation, and the packages CPack makes of it: a Debian package of the
# Linux build, a zip of the Windows build.
include(GNUInstallDirs)
install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # The opener of documents: the command finds it relative to itself.
    install(TARGETS tovik-open RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovik)
endif()
if(NOT WIN32)
    # A distribution ships its man pages and changelogs compressed, and
    # without the name and time that would make each build differ.
    find_program(GZIP gzip REQUIRED)
    set(TOVIK_COMPRESSED_DOCS)
    foreach(pair "tovik.1;tovik.1.gz" "changelog;changelog.gz"
                 "changelog.Debian;changelog.Debian.gz")
        list(GET pair 0 source)
        list(GET pair 1 compressed)
        add_custom_command(
            OUTPUT ${CMAKE_BINARY_DIR}/doc/${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
            COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/${source}
                    > ${CMAKE_BINARY_DIR}/doc/${compressed}
            DEPENDS ${CMAKE_SOURCE_DIR}/doc/${source}
            COMMENT "Compressing doc/${source}"
            VERBATIM)
        list(APPEND TOVIK_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/doc/${compressed})
    endforeach()
    # Built with the command, so that a package of it is always complete.
    add_custom_target(tovik_docs DEPENDS ${TOVIK_COMPRESSED_DOCS})
    add_dependencies(tovik tovik_docs)

    install(FILES ${CMAKE_BINARY_DIR}/doc/tovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
                  ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/completion/tovik.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tovik)
    install(FILES ${CMAKE_SOURCE_DIR}/doc/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tovik)
endif()

set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "The tovik developers")
set(CPACK_PACKAGE_CONTACT "The tovik developers <devel@tovik.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "start a program, or open a document in its associated program")
set(CPACK_PACKAGE_DESCRIPTION
    "tovik starts a program, or opens a document in the program associated
with its type. Options choose the working directory, the priority, whether
the program shares the terminal, and whether tovik waits for it and exits
with its exit code. The arguments after the program reach it exactly as
given, and a wrong command line launches nothing.

It reads Windows command lines: on Linux, drive Z: is the Unix root, ELF
programs start directly, and documents open in the desktop's default
application. Messages come in 32 languages.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # The package's revision comes from its changelog, whose latest entry
    # must be for this version.
    file(STRINGS ${CMAKE_SOURCE_DIR}/doc/changelog.Debian TOVIK_LATEST_CHANGE LIMIT_COUNT 1)
    if(NOT TOVIK_LATEST_CHANGE MATCHES "^tovik \\(${PROJECT_VERSION}-([0-9]+)\\) ")
        message(FATAL_ERROR "doc/changelog.Debian: the latest entry is not for ${PROJECT_VERSION}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The C library version the opener needs, read from the binary itself
    # (the command is static).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The opener loads the desktop's association library only to open a
    # document, and reports when it is missing; programs start without it.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-0")
endif()
include(CPack)
