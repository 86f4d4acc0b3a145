# Installation: the command, its opener, the man page, the completion, the
# copyright file and the changelog. The Debian package is built from
# debian/, which holds the version and the package's texts.
include(GNUInstallDirs)
install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # The opener of documents: the command finds it relative to itself.
    install(TARGETS tovik-open RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovik)
    # A distribution's packaging installs the copyright file and the
    # changelogs itself (debian/rules takes the copyright file from the
    # build).
    option(TOVIK_INSTALL_DOCS "Install the copyright file and the changelog" ON)

    # A distribution ships its man pages and changelogs compressed, and
    # without the name and time that would make each build differ.
    find_program(GZIP gzip REQUIRED)
    set(TOVIK_COMPRESSED_DOCS)
    foreach(source tovik.1 changelog)
        set(compressed ${CMAKE_BINARY_DIR}/doc/${source}.gz)
        add_custom_command(
            OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
            COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/docs/${source} > ${compressed}
            DEPENDS ${CMAKE_SOURCE_DIR}/docs/${source}
            COMMENT "Compressing docs/${source}"
            VERBATIM)
        list(APPEND TOVIK_COMPRESSED_DOCS ${compressed})
    endforeach()
    # The copyright file: the command and the opener where they are
    # installed, each with every library linked into it and its licence.
    set(TOVIK_COPYRIGHT ${CMAKE_BINARY_DIR}/doc/copyright)
    file(RELATIVE_PATH TOVIK_INSTALLED_COMMAND / ${CMAKE_INSTALL_FULL_BINDIR}/tovik)
    file(RELATIVE_PATH TOVIK_INSTALLED_OPENER / ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tovik/tovik-open)
    add_custom_command(
        OUTPUT ${TOVIK_COPYRIGHT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
        COMMAND ${Python3_EXECUTABLE} ${TOVIK_NOTICES_WRITER} debian ${TOVIK_NOTICES}
                ${TOVIK_COPYRIGHT} tovik=${TOVIK_INSTALLED_COMMAND}
                tovik-open=${TOVIK_INSTALLED_OPENER}
        DEPENDS ${TOVIK_NOTICES_WRITER} ${TOVIK_NOTICES}
        COMMENT "Writing the copyright file"
        VERBATIM)
    # Built with the command, so that an installation of it is always
    # complete.
    add_custom_target(tovik_docs DEPENDS ${TOVIK_COMPRESSED_DOCS} ${TOVIK_COPYRIGHT})
    add_dependencies(tovik tovik_docs)

    install(FILES ${CMAKE_BINARY_DIR}/doc/tovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/completion/tovik.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tovik)
    if(TOVIK_INSTALL_DOCS)
        install(FILES ${TOVIK_COPYRIGHT} ${CMAKE_BINARY_DIR}/doc/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
endif()
