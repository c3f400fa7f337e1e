# A 32-bit oscillator built with x87 math would give wrong samples; it must not compile.
add_test(NAME mod_osc_refuses_x87_math
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -m32 -mfpmath=387 -fsyntax-only -I${PROJECT_SOURCE_DIR}
          -include mod_osc/numeric.h -x c++ /dev/null)
set_tests_properties(mod_osc_refuses_x87_math PROPERTIES
  PASS_REGULAR_EXPRESSION "build with -msse2 -mfpmath=sse")
