# The packaged command on musl: glibc's static start alone runs about 40,000
# instructions and dozens of CPUID exits on a virtual machine before main,
# musl's a few hundred. The command compiles its own sources against musl's
# headers and the standard library's header-only parts, and links musl's C
# library, the compiler's start and support files, and none of the compiled
# standard library (platform/linux/runtime/language_runtime.cpp defines the
# few entry points it calls).

# Debian installs musl beside the system's own C library, under the same
# architecture's name with "musl" for "gnu".
string(REPLACE "-gnu" "-musl" TOVIK_MUSL_TRIPLET "${CMAKE_LIBRARY_ARCHITECTURE}")
set(TOVIK_MUSL_LIBRARIES /usr/lib/${TOVIK_MUSL_TRIPLET})
set(TOVIK_MUSL_HEADERS /usr/include/${TOVIK_MUSL_TRIPLET})
if(NOT EXISTS ${TOVIK_MUSL_LIBRARIES}/libc.a OR NOT EXISTS ${TOVIK_MUSL_HEADERS}/stdlib.h)
    message(FATAL_ERROR "The static command is built on musl: install musl-dev "
                        "(or configure with -DTOVIK_STATIC=OFF)")
endif()

# The compiler's own files: its headers (stddef.h, the intrinsics), its
# start and end of the constructors' tables, and its support library.
function(tovik_compiler_file variable option)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${option} OUTPUT_VARIABLE file
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${variable} ${file} PARENT_SCOPE)
endfunction()
tovik_compiler_file(TOVIK_COMPILER_HEADERS -print-file-name=include)
tovik_compiler_file(TOVIK_CONSTRUCTORS_BEGIN -print-file-name=crtbeginS.o)
tovik_compiler_file(TOVIK_CONSTRUCTORS_END -print-file-name=crtendS.o)
tovik_compiler_file(TOVIK_COMPILER_SUPPORT -print-libgcc-file-name)

# Builds `target` on musl: the standard library's headers first, then
# musl's, then the compiler's; without exceptions, type information or
# the guards of function statics, which would need the compiled runtime
# (the command has one thread).
function(tovik_build_on_musl target)
    set(headers)
    foreach(folder ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
        if(folder MATCHES "/c\\+\\+/")
            list(APPEND headers "SHELL:-isystem ${folder}")
        endif()
    endforeach()
    target_compile_options(${target} PRIVATE -nostdinc ${headers}
        "SHELL:-isystem ${TOVIK_MUSL_HEADERS}" "SHELL:-isystem ${TOVIK_COMPILER_HEADERS}"
        "SHELL:-include ${CMAKE_SOURCE_DIR}/platform/linux/runtime/musl_prelude.h"
        -fno-exceptions -fno-rtti -fno-threadsafe-statics)
    # Position-independent and static: musl's rcrt1.o relocates the command
    # at its start, so that it keeps address randomisation. This musl's
    # start reads no packed relocations.
    if(TOVIK_HARDEN)
        target_compile_options(${target} PRIVATE -fPIE)
        set(start rcrt1.o)
        set(kind -static-pie)
    else()
        set(start crt1.o)
        set(kind -static)
    endif()
    target_link_options(${target} PRIVATE -nostdlib ${kind} ${TOVIK_MUSL_LIBRARIES}/${start}
                        ${TOVIK_MUSL_LIBRARIES}/crti.o ${TOVIK_CONSTRUCTORS_BEGIN})
    target_link_libraries(${target} PRIVATE ${TOVIK_MUSL_LIBRARIES}/libc.a
                          ${TOVIK_COMPILER_SUPPORT} ${TOVIK_CONSTRUCTORS_END}
                          ${TOVIK_MUSL_LIBRARIES}/crtn.o)
endfunction()
