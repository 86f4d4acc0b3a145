# The program search's benchmark: it times search_path alone, without the
# launch that follows it in tovik.
if(NOT WIN32)
    add_executable(search_bench bench/search_bench.cpp)
    target_link_libraries(search_bench PRIVATE tovik_core)
endif()
