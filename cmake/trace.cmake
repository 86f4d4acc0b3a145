# The trace facility's test pieces: a library of platform trace entry points
# to preload, a client that makes records, and the fuzz target.
if(NOT WIN32 AND BUILD_TESTING)
    # The test tree's imported targets are not seen from here.
    find_package(GTest REQUIRED)
    include(GoogleTest)

    # Free of sanitizers: it is preloaded in front of everything else.
    foreach(stub flags header)
        add_library(zolt_dbg_${stub} SHARED tests/preload/zolt_dbg_stub.cpp)
        target_compile_options(zolt_dbg_${stub} PRIVATE -fno-sanitize=all)
        target_link_options(zolt_dbg_${stub} PRIVATE -fno-sanitize=all)
    endforeach()
    target_compile_definitions(zolt_dbg_flags PRIVATE ZOLT_STUB_FLAGS_AND_OUTPUT)

    add_executable(trace_client tests/preload/trace_client.cpp)
    target_link_libraries(trace_client PRIVATE tovik_core)

    add_executable(trace_preload_tests tests/preload/preload_test.cpp)
    target_compile_definitions(trace_preload_tests PRIVATE
        TRACE_CLIENT="$<TARGET_FILE:trace_client>"
        ZOLT_STUB_FLAGS_LIBRARY="$<TARGET_FILE:zolt_dbg_flags>"
        ZOLT_STUB_HEADER_LIBRARY="$<TARGET_FILE:zolt_dbg_header>")
    target_link_libraries(trace_preload_tests PRIVATE test_support GTest::gtest_main)
    add_dependencies(trace_preload_tests trace_client zolt_dbg_flags zolt_dbg_header tovik)
    gtest_discover_tests(trace_preload_tests DISCOVERY_TIMEOUT 60)
endif()

tovik_add_fuzz_target(trace_fuzz)
