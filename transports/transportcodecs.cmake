# What the transports read from outside, on its own: HID device names and
# USB string descriptors. Plain Qt Core values, so the fuzzer builds them too.
add_library(vorlan2_transportcodecs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/hiddevicename.h ${CMAKE_CURRENT_LIST_DIR}/hiddevicename.cpp
    ${CMAKE_CURRENT_LIST_DIR}/usbstringdescriptor.h ${CMAKE_CURRENT_LIST_DIR}/usbstringdescriptor.cpp
)
target_include_directories(vorlan2_transportcodecs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorlan2_transportcodecs PUBLIC Qt::Core)
