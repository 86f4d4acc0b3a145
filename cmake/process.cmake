# The fuzz target of the joining and splitting of arguments.
tovik_add_fuzz_target(quoting_fuzz)
