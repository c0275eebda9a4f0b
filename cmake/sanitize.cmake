# TOLVANE_SANITIZE=ON builds every target with AddressSanitizer and UndefinedBehaviorSanitizer
# (tools/test.sh does, in build-asan). -O1 keeps the run quick enough while the reports keep
# their lines; undefined behaviour stops the program so a test cannot pass over it.
option(TOLVANE_SANITIZE "Build every target with ASan and UBSan" OFF)
if(TOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)
endif()
