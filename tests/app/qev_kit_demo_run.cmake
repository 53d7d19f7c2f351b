# Runs qev headless in the kit's demo scene with the pointer steps of kit_demo.keys and the fake native library:
# the piece is dragged onto its target and snaps, the crate is dragged aside, the ball is pulled along its track
# into the goal, and the camera's preview shows the fake's frames. Checks the log and the PNG. The script's first
# move only shows the input hub where the pointer is (a pointer's first report is its reference point, not a
# motion), as a real mouse does before it is used.
file(REMOVE ${OUT})
file(READ ${KEYS} keys)
string(STRIP "${keys}" keys)
execute_process(COMMAND ${QEV} --headless --scene Kit/Demo --frames 247 --keys "${keys}" --screenshot ${OUT}
                        --native-library ${NATIVE}
                RESULT_VARIABLE status ERROR_VARIABLE log OUTPUT_VARIABLE out TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qev exited with ${status}:\n${log}")
endif()
foreach(line "qev kit demo: Piece snaps onto its target" "qev kit demo: something entered Goal" "qev: ran 247 frames"
             "recreate texture" "qev: screenshot written to")
  string(FIND "${log}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log lacks \"${line}\":\n${log}")
  endif()
endforeach()
foreach(line "goes back" "[error]")
  string(FIND "${log}" "${line}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "the log has \"${line}\":\n${log}")
  endif()
endforeach()
file(READ ${OUT} head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${OUT} is not a PNG (starts ${head})")
endif()
# The preview (240 x 180 pixels around (480, 570)) shows the fake's quadrants in their colours, though the frames
# come as BGR: blue and yellow below (the menu's intro dialog covers the upper half); unswizzled they would show red
# and cyan.
execute_process(COMMAND ${PYTHON} -c "
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert('RGB')
expected = {(420, 615): (0, 0, 255), (540, 615): (255, 255, 0)}
for at, colour in expected.items():
    got = picture.getpixel(at)
    if any(abs(a - b) > 40 for a, b in zip(got, colour)):
        sys.exit('the preview at %s is %s, not %s' % (at, got, colour))
" ${OUT} RESULT_VARIABLE status ERROR_VARIABLE problem)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${problem}")
endif()
