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
