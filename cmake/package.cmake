# Installation, and the Windows zip. The Debian package is built from
# debian/, which holds the version and the package's texts.
include(GNUInstallDirs)
install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # The opener of documents: the command finds it relative to itself.
    install(TARGETS tovik-open RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovik)
    # A distribution's packaging installs the copyright file and the
    # changelogs itself.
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
            COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/${source} > ${compressed}
            DEPENDS ${CMAKE_SOURCE_DIR}/doc/${source}
            COMMENT "Compressing doc/${source}"
            VERBATIM)
        list(APPEND TOVIK_COMPRESSED_DOCS ${compressed})
    endforeach()
    # Built with the command, so that an installation of it is always
    # complete.
    add_custom_target(tovik_docs DEPENDS ${TOVIK_COMPRESSED_DOCS})
    add_dependencies(tovik tovik_docs)

    install(FILES ${CMAKE_BINARY_DIR}/doc/tovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/completion/tovik.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tovik)
    if(TOVIK_INSTALL_DOCS)
        install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
endif()

if(WIN32)
    # The zip a Windows user downloads, made so that two builds give the
    # same bytes.
    set(TOVIK_ZIP_FOLDER tovik-${PROJECT_VERSION}-windows-x86_64)
    set(TOVIK_ZIP ${CMAKE_BINARY_DIR}/${TOVIK_ZIP_FOLDER}.zip)
    set(TOVIK_ZIP_MAKER ${CMAKE_SOURCE_DIR}/cmake/make_zip.py)
    add_custom_command(
        OUTPUT ${TOVIK_ZIP}
        COMMAND ${Python3_EXECUTABLE} ${TOVIK_ZIP_MAKER} ${TOVIK_ZIP} ${CMAKE_SOURCE_DIR}
                ${TOVIK_ZIP_FOLDER} tovik.exe=$<TARGET_FILE:tovik>
        DEPENDS tovik ${TOVIK_ZIP_MAKER}
        COMMENT "Making ${TOVIK_ZIP_FOLDER}.zip"
        VERBATIM)
    add_custom_target(tovik_zip ALL DEPENDS ${TOVIK_ZIP})
endif()
