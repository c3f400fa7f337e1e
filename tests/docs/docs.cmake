# The documentation's Markdown, read by a CommonMark parser.
find_program(CMARK_COMMAND cmark)
find_package(Python3 COMPONENTS Interpreter)
if(CMARK_COMMAND AND Python3_Interpreter_FOUND)
  add_test(NAME markdown_pages COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_markdown.py
                                       ${PROJECT_SOURCE_DIR})
else()
  message(WARNING "cmark or python3 not found: the Markdown check is left out (project.sh installs them)")
endif()
