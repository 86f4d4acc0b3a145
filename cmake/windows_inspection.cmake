# The Windows executable's inspection: every build of it is checked for its
# format, its imports and the messages in its resources.
if(WIN32)
    add_custom_command(
        TARGET tovik POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/inspect_exe.py
                $<TARGET_FILE:tovik> ${TOVIK_MESSAGE_TABLES}
        COMMENT "Inspecting the Windows executable"
        VERBATIM)
endif()
