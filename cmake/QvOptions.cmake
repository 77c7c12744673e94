# The strict set QV_DEV_WARNINGS adds. Outside headers (GoogleTest, Google
# Benchmark, toml++) come from /usr/include or imported targets, which the
# compilers treat as system headers, so the set applies to our own code only.
set(QV_DEV_WARNING_FLAGS -Werror -Wshadow -Wconversion -Wsign-conversion -Wmissing-declarations
                         -Wpedantic)

# Shared compile options for every target of the project.
function(qv_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QV_DEV_WARNINGS)
    target_compile_options(${target} PRIVATE ${QV_DEV_WARNING_FLAGS})
  endif()
  if(QV_SANITIZE OR QV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A static library for one layer under src/.
function(qv_layer name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  qv_target_options(${name})
  # One section per function, so that a program links only what it calls
  # (see the runner's --gc-sections).
  target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
endfunction()
