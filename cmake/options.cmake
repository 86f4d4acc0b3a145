# The fuzz target of the option pass. The usage text ends the process; the
# target catches that exit instead.
tovik_add_fuzz_target(options_fuzz -Wl,--wrap=ExitProcess)
