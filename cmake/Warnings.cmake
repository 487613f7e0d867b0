# One interface target that every Zentrova target links: warnings are errors.
add_library(zentrova_warnings INTERFACE)
target_compile_options(zentrova_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat=2 -Werror)
