# Bad arguments and key scripts end with status 2 and a message naming the problem.
foreach(case "--frames;ten" "--keys;30:NoSuchKey" "--keys;x:Return" "--bogus" "--seed;-1" "--seed;x"
             "--backend;nohost" "--backend;127.0.0.1:70000" "--backend;:4430" "--scene;NoSuchScene"
             "--native-library;/nonexistent/libNative.so")
  execute_process(COMMAND ${QEV} --headless ${case} RESULT_VARIABLE status ERROR_VARIABLE log TIMEOUT 60)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "qev ${case} exited with ${status}, not 2:\n${log}")
  endif()
  if(log STREQUAL "")
    message(FATAL_ERROR "qev ${case} said nothing")
  endif()
endforeach()
execute_process(COMMAND ${QEV} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
string(FIND "${help}" "--keys SCRIPT" found)
if(NOT status EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "qev --help did not explain itself:\n${help}")
endif()
