# --backend is stored and used, --scene picks the first scene, --seed is taken: a short headless run with a data
# folder of its own.
set(data "${WORK}/data")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${data}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEV_DATA_DIR=${data}
                        ${QEV} --headless --frames 3 --scene Demo --seed 42 --backend 127.0.0.1:5555
                RESULT_VARIABLE status ERROR_VARIABLE log TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qev exited with ${status}:\n${log}")
endif()
foreach(line "qev: backend https://127.0.0.1:5555" "qev: ran 3 frames")
  string(FIND "${log}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log lacks \"${line}\":\n${log}")
  endif()
endforeach()
# A later run without the option keeps talking to the stored backend.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEV_DATA_DIR=${data} ${QEV} --headless --frames 1
                RESULT_VARIABLE status ERROR_VARIABLE log TIMEOUT 60)
string(FIND "${log}" "qev: backend https://127.0.0.1:5555" found)
if(NOT status EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "the stored backend was not used (status ${status}):\n${log}")
endif()
