# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ file that defines `const char NAME[]` holding the text of INPUT: the
# device kernels' source, built into the program and compiled for each device at start.
file(READ "${INPUT}" text)
set(delimiter "orlim_embedded")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time; edit that file instead.\n"
                           "extern const char ${NAME}[];\n"
                           "const char ${NAME}[] = R\"${delimiter}(${text})${delimiter}\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
