# Runs qev headless on the event-network setup scene: the keys choose the role "board" in the list, type the port
# 6800 and press confirm; the choice must be stored in init.json, and the screen (reached again as build index 1
# of qev's list) must show it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(keys "10:Return,15:DownArrow,20:DownArrow,25:Return,30:DownArrow,35:DownArrow,40:Backspace,42:Backspace,"
         "44:Backspace,46:Backspace,48:Alpha6,50:Alpha8,52:Alpha0,54:Alpha0,58:DownArrow,62:Return")
string(REPLACE ";" "" keys "${keys}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEV_CACHE_DIR=${WORK}/cache QEV_DATA_DIR=${WORK}/data
                        ${QEV} --headless --frames 80 --scene Kit/EventSetup --keys ${keys}
                        --screenshot ${WORK}/setup.png
                RESULT_VARIABLE status ERROR_VARIABLE log OUTPUT_VARIABLE out TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qev exited with ${status}:\n${log}")
endif()
if(NOT EXISTS ${WORK}/cache/init.json)
  message(FATAL_ERROR "confirm stored no init.json:\n${log}")
endif()
file(READ ${WORK}/cache/init.json stored)
if(NOT stored MATCHES "^{\"role\":1,\"host_ip\":\"[0-9.]*\",\"host_port\":6800}$")
  message(FATAL_ERROR "init.json holds ${stored}")
endif()
if(NOT EXISTS ${WORK}/setup.png)
  message(FATAL_ERROR "no screenshot:\n${log}")
endif()
# The next run joins the stored network.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEV_CACHE_DIR=${WORK}/cache QEV_DATA_DIR=${WORK}/data
                        ${QEV} --headless --frames 5 --scene Kit/EventSetup
                RESULT_VARIABLE status ERROR_VARIABLE log TIMEOUT 120)
string(FIND "${log}" "qev: event network of init.json: role 1, host " found)
if(NOT status EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "the second run did not take the stored network (${status}):\n${log}")
endif()
