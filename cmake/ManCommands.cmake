# SPDX-License-Identifier: Apache-2.0
# The COMMANDS section of tidewright(1): the help of every command, as the program prints it,
# so that the manual page cannot drift from the program. Written as a help2man include file.
# Run as: cmake -DTW=path/to/tidewright -DOUT=... -P ManCommands.cmake
set(commands check mv rename cp dup mkdir rm ln undo redo history orphans fix relink redirects ignore report
    overview links recover init)
set(text "[COMMANDS]\n")
foreach(command IN LISTS commands)
    execute_process(COMMAND "${TW}" help ${command} OUTPUT_VARIABLE help RESULT_VARIABLE status
                    ERROR_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "tidewright help ${command} failed")
    endif()
    # roff: backslashes escaped, lines that begin with a dot or a quote kept as text.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE "${OUT}" "${text}")
