# SPDX-License-Identifier: Apache-2.0
# Turns res/html-entities.txt (NAME LEGACY UTF8-HEX per line) into the C++ table the
# attribute reader searches: {"name", "bytes", legacy}, in the list's (sorted) order.
# Run as: cmake -DLIST=... -DOUT=... -P HtmlEntities.cmake
file(STRINGS "${LIST}" lines REGEX "^[A-Za-z0-9]+ [01] [0-9A-F]+$")
set(table "// Made by cmake/HtmlEntities.cmake from res/html-entities.txt; do not edit.\n")
foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 legacy)
    list(GET fields 2 hex)
    string(REGEX REPLACE "([0-9A-F][0-9A-F])" "\\\\x\\1" bytes "${hex}")
    if(legacy)
        set(legacy "true")
    else()
        set(legacy "false")
    endif()
    string(APPEND table "{\"${name}\", \"${bytes}\", ${legacy}},\n")
endforeach()
file(WRITE "${OUT}.new" "${table}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
