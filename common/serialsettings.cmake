# The serial line parameters and the RS-485 updater's stored choice as plain
# values: the settings store's form with its checks and repair, and the
# command line's serial options. Qt Core only, so the fuzzer builds it too.
add_library(vorlan2_serialsettings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/serialoptionvalues.h ${CMAKE_CURRENT_LIST_DIR}/serialoptionvalues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serialportsettings.h ${CMAKE_CURRENT_LIST_DIR}/serialportsettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rs485options.h ${CMAKE_CURRENT_LIST_DIR}/rs485options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settingskeys.h
)
target_include_directories(vorlan2_serialsettings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorlan2_serialsettings PUBLIC Qt::Core)
