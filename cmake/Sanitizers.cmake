# VELMORA_SANITIZE builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report stops the program.
if(VELMORA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "VELMORA_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# VELMORA_SANITIZE_THREAD builds everything with ThreadSanitizer: a data race
# between the tool's reader threads stops the program.
if(VELMORA_SANITIZE_THREAD)
  if(VELMORA_SANITIZE)
    message(FATAL_ERROR "VELMORA_SANITIZE_THREAD does not go with VELMORA_SANITIZE")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "VELMORA_SANITIZE_THREAD needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
