# The message table's checks: on Windows, every build of the executable is
# inspected; on Linux, the end-to-end tests read the built-in table to know
# the exact texts a user sees.
if(WIN32)
    add_custom_command(
        TARGET tovik POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/inspect_exe.py
                $<TARGET_FILE:tovik> ${TOVIK_MESSAGE_TABLES}
        COMMENT "Inspecting the Windows executable"
        VERBATIM)
elseif(BUILD_TESTING)
    target_link_libraries(e2e_tests PRIVATE tovik_platform)
endif()
