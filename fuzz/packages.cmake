vorlan2_add_fuzzer(NAME fuzz_packages SOURCES fuzz_packages.cpp LIBS vorlan2_updatercore CORPUS corpus/packages)
