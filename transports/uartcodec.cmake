# The RS-485 frame codec on its own: plain Qt Core values, so the link, the
# device lab and the frame fuzzer all frame through the same code.
add_library(vorlan2_uartcodec STATIC
    ${CMAKE_CURRENT_LIST_DIR}/uartmessage.h
    ${CMAKE_CURRENT_LIST_DIR}/uartframecodec.h ${CMAKE_CURRENT_LIST_DIR}/uartframecodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uartframereceiver.h ${CMAKE_CURRENT_LIST_DIR}/uartframereceiver.cpp
)
target_include_directories(vorlan2_uartcodec PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorlan2_uartcodec PUBLIC Qt::Core)
