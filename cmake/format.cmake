# Checks (MODE=check) or rewrites (MODE=fix) the formatting of every tracked C++ file against .clang-format.
execute_process(COMMAND git ls-files "*.cpp" "*.h" WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE files
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "format: git ls-files failed in ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" files "${files}")
list(FILTER files EXCLUDE REGEX "^$")
if(MODE STREQUAL "fix")
  execute_process(COMMAND clang-format -i --style=file ${files} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
else()
  execute_process(COMMAND clang-format --dry-run -Werror --style=file ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "format: files differ from .clang-format (cmake --build --preset debug --target format)")
endif()
