# Turns the icon font package's SCSS codepoint map into the "name hex" list
# that the icon provider reads.
file(STRINGS "${SCSS}" lines REGEX "^[ \t]*\"[^\"]+\": *[0-9a-fA-F]+,?$")
set(out "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*\"([^\"]+)\": *([0-9a-fA-F]+),?$" "\\1 \\2" entry "${line}")
    string(APPEND out "${entry}\n")
endforeach()
file(WRITE "${OUT}" "${out}")
