# SPDX-License-Identifier: MIT
# Every source file we write names its licence in its first lines, so that a file copied out
# of the tree still says under what terms. Run as cmake -DSOURCE_DIR=… -P licence_lines.cmake.
set(missing)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/* ${SOURCE_DIR}/tests/* ${SOURCE_DIR}/bench/* ${SOURCE_DIR}/scripts/*
     ${SOURCE_DIR}/cmake/* ${SOURCE_DIR}/packaging/*)
list(APPEND sources CMakeLists.txt)
list(FILTER sources INCLUDE REGEX "(\\.(cpp|h|qml|cmake|sh|in)|CMakeLists\\.txt|/_orlim-cli|\\.bash|\\.fish)$")
# Debian's changelog has no room for a comment; the copyright file covers it.
list(FILTER sources EXCLUDE REGEX "^packaging/changelog\\.in$")
foreach(source IN LISTS sources)
  file(READ ${SOURCE_DIR}/${source} head LIMIT 200)
  if(NOT head MATCHES "SPDX-License-Identifier: MIT")
    list(APPEND missing ${source})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " listing)
  message(FATAL_ERROR "no SPDX-License-Identifier line in:\n  ${listing}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources name their licence")
