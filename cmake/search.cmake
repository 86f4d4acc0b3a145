# The program search's benchmark and fuzz targets.
if(NOT WIN32)
    # Times search_path alone, without the launch that follows it in tovik.
    add_executable(search_bench bench/search_bench.cpp)
    target_link_libraries(search_bench PRIVATE tovik_core)
endif()

tovik_add_fuzz_target(search_fuzz)
tovik_add_fuzz_target(full_path_fuzz)
tovik_add_fuzz_target(name_form_fuzz)
