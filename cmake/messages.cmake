# The message table's check on Windows: every build of the executable is
# inspected.
if(WIN32)
    add_custom_command(
        TARGET tovik POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/inspect_exe.py
                $<TARGET_FILE:tovik> ${TOVIK_MESSAGE_TABLES}
        COMMENT "Inspecting the Windows executable"
        VERBATIM)
endif()
