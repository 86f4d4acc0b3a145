# Cross-build for x86-64 Windows with the mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No toolchain identification in any object; the runtime's own are
# discarded at the link.
set(CMAKE_C_FLAGS_INIT -fno-ident)
set(CMAKE_CXX_FLAGS_INIT -fno-ident)
# Every executable: no time stamp in its header, so that two builds give
# the same bytes; aware of terminal servers, so that a session's own
# Windows folder is not made up for it. (Address randomisation, with high
# entropy, and no execution of data are the linker's defaults, checked by
# the inspection.)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--no-insert-timestamp -Wl,--tsaware -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/mingw-w64-no-ident.ld")
