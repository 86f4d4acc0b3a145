# The program search's fuzz targets and benchmark (Linux only).
if(NOT WIN32)
    # Times search_path alone, without the launch that follows it in tovik.
    add_executable(search_bench bench/search_bench.cpp)
    target_link_libraries(search_bench PRIVATE tovik_core)
endif()

# The core and the backend carry the fuzzer's coverage flags when
# TOVIK_FUZZ is on (cmake/options.cmake).
if(TOVIK_FUZZ AND NOT WIN32)
    set(SEARCH_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined)
    foreach(target search_fuzz full_path_fuzz)
        add_executable(${target} tests/fuzz/${target}.cpp)
        target_compile_options(${target} PRIVATE ${SEARCH_FUZZ_FLAGS})
        target_link_options(${target} PRIVATE ${SEARCH_FUZZ_FLAGS})
        target_link_libraries(${target} PRIVATE tovik_core)
    endforeach()
endif()
