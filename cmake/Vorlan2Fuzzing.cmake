# vorlan2_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> CORPUS <dir>
#                    [ARGS <libFuzzer options...>])
#
# One libFuzzer target. In the fuzz build everything is compiled with
# -fsanitize=fuzzer-no-link (coverage for the fuzzer), AddressSanitizer and
# UBSan; the target itself links libFuzzer's main. CORPUS is the committed
# seed folder (fuzz/corpus/<name>), which scripts/fuzz.sh copies before a run so
# that generated inputs never land in the source tree; ARGS are extra libFuzzer
# options that scripts/fuzz.sh passes on every run (-max_len=... and the like).
# A CTest test replays the seed corpus, so a seed that once crashed stays fixed.
function(vorlan2_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS;ARGS" ${ARGN})
    if(NOT F_NAME OR NOT F_SOURCES OR NOT F_CORPUS)
        message(FATAL_ERROR "vorlan2_add_fuzzer: NAME, SOURCES and CORPUS are required")
    endif()
    get_filename_component(corpus "${F_CORPUS}" ABSOLUTE)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME} -runs=0 ${F_ARGS} ${corpus})
    # One line per target for scripts/fuzz.sh: name|binary|corpus|options.
    string(REPLACE ";" " " args "${F_ARGS}")
    set_property(GLOBAL APPEND PROPERTY VORLAN2_FUZZERS
                 "${F_NAME}|$<TARGET_FILE:${F_NAME}>|${corpus}|${args}")
endfunction()

# Writes the list of targets that scripts/fuzz.sh runs; called once, after the
# last vorlan2_add_fuzzer.
function(vorlan2_write_fuzzer_list)
    get_property(fuzzers GLOBAL PROPERTY VORLAN2_FUZZERS)
    string(REPLACE ";" "\n" lines "${fuzzers}")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
endfunction()
