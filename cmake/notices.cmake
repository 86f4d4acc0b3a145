# The notices of every library linked into each shipped binary, from one
# source, and the linker's maps they are checked against.
set(TOVIK_NOTICES ${CMAKE_SOURCE_DIR}/docs/notices)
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
