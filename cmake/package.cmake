# Installation, and the Windows zip. The Debian package is built from
# debian/, which holds the version and the package's texts.
include(GNUInstallDirs)
# The notices of every library linked into each binary, from one source.
set(TOVIK_NOTICES ${CMAKE_SOURCE_DIR}/doc/notices)
set(TOVIK_NOTICES_WRITER ${CMAKE_SOURCE_DIR}/cmake/notices.py)
# The linker's map of each shipped binary: what tests/notices_check.py
# holds the notices to.
set(TOVIK_SHIPPED_BINARIES tovik)
if(NOT WIN32)
    list(APPEND TOVIK_SHIPPED_BINARIES tovik-open)
endif()
foreach(binary ${TOVIK_SHIPPED_BINARIES})
    target_link_options(${binary} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${binary}.map)
endforeach()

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
            COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/${source} > ${compressed}
            DEPENDS ${CMAKE_SOURCE_DIR}/doc/${source}
            COMMENT "Compressing doc/${source}"
            VERBATIM)
        list(APPEND TOVIK_COMPRESSED_DOCS ${compressed})
    endforeach()
    # The copyright file: every library linked into the command or the
    # opener, with its licence.
    set(TOVIK_COPYRIGHT ${CMAKE_BINARY_DIR}/doc/copyright)
    add_custom_command(
        OUTPUT ${TOVIK_COPYRIGHT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
        COMMAND ${Python3_EXECUTABLE} ${TOVIK_NOTICES_WRITER} debian ${TOVIK_NOTICES}
                ${TOVIK_COPYRIGHT} tovik tovik-open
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

if(WIN32)
    # The zip a Windows user downloads, made so that two builds give the
    # same bytes: the command, what it is, its licence and the notices of
    # every library linked into it.
    set(TOVIK_ZIP_NOTICES ${CMAKE_BINARY_DIR}/NOTICES.txt)
    add_custom_command(
        OUTPUT ${TOVIK_ZIP_NOTICES}
        COMMAND ${Python3_EXECUTABLE} ${TOVIK_NOTICES_WRITER} windows ${TOVIK_NOTICES}
                ${TOVIK_ZIP_NOTICES} tovik.exe
        DEPENDS ${TOVIK_NOTICES_WRITER} ${TOVIK_NOTICES}
        COMMENT "Writing NOTICES.txt"
        VERBATIM)
    set(TOVIK_ZIP_README ${CMAKE_SOURCE_DIR}/doc/README.windows.txt)
    set(TOVIK_ZIP_FOLDER tovik-${PROJECT_VERSION}-windows-x86_64)
    set(TOVIK_ZIP ${CMAKE_BINARY_DIR}/${TOVIK_ZIP_FOLDER}.zip)
    set(TOVIK_ZIP_MAKER ${CMAKE_SOURCE_DIR}/cmake/make_zip.py)
    add_custom_command(
        OUTPUT ${TOVIK_ZIP}
        COMMAND ${Python3_EXECUTABLE} ${TOVIK_ZIP_MAKER} ${TOVIK_ZIP} ${CMAKE_SOURCE_DIR}
                ${TOVIK_ZIP_FOLDER} tovik.exe=$<TARGET_FILE:tovik>
                README.txt=${TOVIK_ZIP_README} LICENSE.txt=${CMAKE_SOURCE_DIR}/LICENSE
                NOTICES.txt=${TOVIK_ZIP_NOTICES}
        DEPENDS tovik ${TOVIK_ZIP_MAKER} ${TOVIK_ZIP_README} ${CMAKE_SOURCE_DIR}/LICENSE
                ${TOVIK_ZIP_NOTICES}
        COMMENT "Making ${TOVIK_ZIP_FOLDER}.zip"
        VERBATIM)
    add_custom_target(tovik_zip ALL DEPENDS ${TOVIK_ZIP})
endif()
