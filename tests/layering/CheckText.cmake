# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a line of a file under FILES_ROOT matches PATTERN (a process-wide object
# reached for instead of being handed over, say).
# cmake -DFILES_ROOT=<dir> -DPATTERN=<regex> -P CheckText.cmake
if(NOT FILES_ROOT OR NOT PATTERN)
    message(FATAL_ERROR "usage: cmake -DFILES_ROOT=<dir> -DPATTERN=<regex> -P CheckText.cmake")
endif()
file(GLOB_RECURSE files "${FILES_ROOT}/*.h" "${FILES_ROOT}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "no sources under ${FILES_ROOT}")
endif()
set(found "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${PATTERN}")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown "${FILES_ROOT}" "${file}")
        string(APPEND found "\n  ${shown}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "forbidden text under ${FILES_ROOT}:${found}")
endif()
