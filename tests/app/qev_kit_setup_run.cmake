# Runs qev headless on the event-network setup scene, with the remote's keys through the menu's input hub: Return
# closes the menu's intro dialog, opens the role list and picks "board" in it, then opens the port field, where
# three Backspaces (four would count as the forced quit) and 8, 0, 0 make 6800, and the confirm button is pressed.
# The choice must be stored in init.json, and a second run must join that network.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(keys "10:Return,20:Return,30:DownArrow,40:Return,50:DownArrow,60:DownArrow,70:Return,80:Backspace,82:Backspace,"
         "84:Backspace,90:Alpha8,92:Alpha0,94:Alpha0,100:DownArrow,110:Return")
string(REPLACE ";" "" keys "${keys}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEV_CACHE_DIR=${WORK}/cache QEV_DATA_DIR=${WORK}/data
                        ${QEV} --headless --frames 140 --scene Kit/EventSetup --keys ${keys}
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
