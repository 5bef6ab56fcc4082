# SPDX-License-Identifier: MIT
# Strict warnings apply to our own targets only; third-party headers are included as system
# headers by their imported targets and stay out of it.
function(orlim_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                           -Wpedantic -Wimplicit-fallthrough
                                           # copyWith-style calls name only the fields they
                                           # change with designated initializers; the rest are
                                           # meant to stay empty
                                           -Wno-missing-field-initializers)
  if(ORLIM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# For targets that also compile generated code (qmlcachegen's output shadows its own
# parameters): the strict warnings go on the listed, hand-written sources only.
function(orlim_strict_sources)
  set(flags -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic -Wimplicit-fallthrough
            -Wno-missing-field-initializers)
  if(ORLIM_WERROR)
    list(APPEND flags -Werror)
  endif()
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
