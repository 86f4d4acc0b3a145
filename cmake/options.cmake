# The fuzz target of the option pass (clang only). The core's own coverage
# instrumentation for fuzzing is set up once, in cmake/trace.cmake.
if(TOVIK_FUZZ AND NOT WIN32)
    add_executable(options_fuzz tests/fuzz/options_fuzz.cpp)
    target_compile_options(options_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    # The usage text ends the process; the target catches that exit instead.
    target_link_options(options_fuzz PRIVATE -fsanitize=fuzzer,address,undefined
                        -Wl,--wrap=ExitProcess)
    target_link_libraries(options_fuzz PRIVATE tovik_core)
endif()
