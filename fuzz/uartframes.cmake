vorlan2_add_fuzzer(NAME fuzz_uartframes SOURCES fuzz_uartframes.cpp LIBS vorlan2_uartcodec CORPUS corpus/uartframes)
