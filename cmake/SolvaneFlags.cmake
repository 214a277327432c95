# Compiler settings shared by every target.
# Engine arithmetic is 32-bit float without contraction or fast-math, so results
# do not depend on the optimiser.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math)

if(SOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()

if(SOLVANE_TSAN)
  # ThreadSanitizer has its own shadow memory and cannot share a build with AddressSanitizer.
  if(SOLVANE_SANITIZE)
    message(FATAL_ERROR "SOLVANE_TSAN and SOLVANE_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(SOLVANE_FUZZ)
  # Every library carries coverage so the fuzzers can steer through it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared code calls a few functions that a library above it defines (the
# platform services, the instrument hook), while each library links only the
# ones below it: programs link their static libraries as one group, so the
# linker resolves such calls whatever the order.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")

# solvane_core_library(NAME SOURCES...): a static library of the core. Our own
# code throws no exceptions, so the core is compiled without them.
function(solvane_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-exceptions -Werror=return-type)
endfunction()
