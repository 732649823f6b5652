# cmake -DVERSION=3.3Z -DSIZE=24576 -DOUT=image.bin -P make-image.cmake
#
# A stand-in firmware image of exactly SIZE bytes for the emulated fan. Like
# a real build it carries its version string ("fw <VERSION>") near its start,
# which is where the device lab's fan emulator reads the version it then
# identifies with; the rest is filler text.
if(NOT VERSION OR NOT SIZE OR NOT OUT)
    message(FATAL_ERROR "make-image.cmake needs VERSION, SIZE and OUT")
endif()
set(image "Vorlan2 Fan Emulator firmware, fw ${VERSION}\n")
set(line 0)
string(LENGTH "${image}" length)
while(length LESS SIZE)
    math(EXPR line "${line} + 1")
    string(APPEND image "emulated firmware image, line ${line}\n")
    string(LENGTH "${image}" length)
endwhile()
string(SUBSTRING "${image}" 0 ${SIZE} image)
file(WRITE "${OUT}" "${image}")
