# The record sizes of a 32-bit target are checked by static_assert in the interface header;
# compiling it for i386 (as C and as C++) runs those checks on this 64-bit machine.
find_program(CLANG_FOR_LAYOUT clang)
if(CLANG_FOR_LAYOUT)
  foreach(language c c++)
    add_test(NAME interface_layout_i386_${language}
      COMMAND ${CLANG_FOR_LAYOUT} -target i386-linux-gnu -ffreestanding -fsyntax-only
              -Wall -Wextra -Werror -x ${language} -I${PROJECT_SOURCE_DIR}
              ${PROJECT_SOURCE_DIR}/se_sdk2/interface_check.c)
  endforeach()
endif()
