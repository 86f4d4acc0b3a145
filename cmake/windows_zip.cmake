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
    set(TOVIK_ZIP_README ${CMAKE_SOURCE_DIR}/docs/README.windows.txt)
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
