# The benchmark built with the command: the program search's, which times
# search_path alone, without the launch that follows it in tovik.
if(NOT WIN32)
    add_executable(search_bench bench/search_bench.cpp)
    target_link_libraries(search_bench PRIVATE tovik_core)
endif()
