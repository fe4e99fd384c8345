# The warnings of the project's own code (errors in the presets, through
# CMAKE_COMPILE_WARNING_AS_ERROR; not in a plain build). Targets opt in by linking
# velmora::warnings (PRIVATE), so third-party headers found through
# find_package keep their own rules.
add_library(velmora_warnings INTERFACE)
add_library(velmora::warnings ALIAS velmora_warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(velmora_warnings INTERFACE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
      -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
elseif(MSVC)
  target_compile_options(velmora_warnings INTERFACE /W4 /WX /permissive-)
endif()
