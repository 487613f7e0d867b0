# ZENTROVA_SANITIZE turns on AddressSanitizer and UndefinedBehaviorSanitizer for
# everything built in this tree; any finding aborts the process.
if(ZENTROVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
