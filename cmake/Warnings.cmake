# Project-wide warnings; applied per target through vz_warnings(). Shadowed
# locals are GCC's own option (the sanitizer and fuzz build uses clang).
function(vz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
endfunction()
