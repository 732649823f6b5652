# vorlan2_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LAB])
#
# Every test gets its own XDG directories inside the build tree, so it never
# reads or writes the real user's settings nor holds a device lock another
# test's simulated device of the same name would meet, and runs on the
# offscreen platform.
# LAB tests run under the umockdev preload, followed by the lab's own
# (vorlan2_labpreload), so that the product's real serial, hidraw and usbfs
# code talks to the simulated devices. They carry the ctest label "lab", the
# others "unit": `ctest -L unit` runs the fast ones alone.
function(vorlan2_add_test)
    cmake_parse_arguments(T "LAB" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt::Test ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(home ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home)
    set(env
        "QT_QPA_PLATFORM=offscreen"
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/config"
        "XDG_DATA_HOME=${home}/data"
        "XDG_CACHE_HOME=${home}/cache"
        "XDG_RUNTIME_DIR=${home}/runtime"
        "DBUS_SESSION_BUS_ADDRESS=disabled:"
        "LANG=C.UTF-8"
        "LC_ALL=C.UTF-8"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
        "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1")
    set(label unit)
    if(T_LAB)
        set(label lab)
        list(APPEND env
            "LD_PRELOAD=libumockdev-preload.so.0:$<TARGET_FILE:vorlan2_labpreload>"
            "ASAN_OPTIONS=verify_asan_link_order=0")
        add_dependencies(${T_NAME} vorlan2_labpreload)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 LABELS ${label})
    file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache ${home}/runtime)
endfunction()
