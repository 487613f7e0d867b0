# One interface target that every Zentrova target links. Warnings are errors
# in the presets and in CI; someone building with another compiler, whose
# warnings differ, can turn that off with -DZENTROVA_WERROR=OFF.
option(ZENTROVA_WERROR "Treat compiler warnings as errors" ON)
add_library(zentrova_warnings INTERFACE)
target_compile_options(zentrova_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat=2
  $<$<BOOL:${ZENTROVA_WERROR}>:-Werror>
  # GCC 12 at -O2 reports std::optional<QString> copies as "maybe
  # uninitialized" where they are not; the flow analysis behind it is known
  # to misfire on optional and variant.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
