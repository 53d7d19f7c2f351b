# The layer check catches each include planted against the order, and only those, in a small tree of its own.
#   cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P planted_includes.cmake
# Each case: the including file, what it includes, and whether that points up.
set(cases
    "platform/core/a.h|platform/scene/engine.h|up"
    "platform/ui/a.h|platform/core/log.h|down"
    "platform/ui/b.h|platform/ui/canvas.h|down"
    "platform/core/b.cpp|foundation/json_mapper/json_mapper.h|up"
    "foundation/json_mapper/a.cpp|foundation/corvix/tools.h|up"
    "foundation/corvix/a.cpp|foundation/config/app_config.h|down"
    "foundation/corvix/b.cpp|services/cache_helper.h|up"
    "foundation/corvix/c.cpp|platform/testing/headless_engine.h|up"
    "platform/testing/a.h|foundation/corvix/tools.h|up"
    "platform/testing/b.h|platform/native/native.h|down"
    "platform/testing/c.h|platform/testing/temp_folder.h|down"
    "services/a.cpp|navigation/cursor_navi.h|down"
    "navigation/a.cpp|shell/navigator.h|up"
    "games/py/a.cpp|shell/navigator.h|down"
    "shell/a.cpp|app/demo_scene.h|up"
    "app/a.cpp|tools/backend/launcher.h|up"
    "app/b.cpp|content/x.h|up"
    "tools/backend/a.cpp|router.h|down"
    "tools/backend/b.cpp|platform/codec/md5.h|down")

file(REMOVE_RECURSE ${WORK})
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 included)
  file(WRITE ${WORK}/${file} "#pragma once\n  #  include \"${included}\"  // a comment\n#include <vector>\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${out}")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 included)
  list(GET parts 2 direction)
  string(FIND "${out}" "${file}: #include \"${included}\"" found)
  if(direction STREQUAL "up" AND found EQUAL -1)
    message(FATAL_ERROR "${file} including ${included} was not caught:\n${out}")
  elseif(direction STREQUAL "down" AND NOT found EQUAL -1)
    message(FATAL_ERROR "${file} including ${included} was refused:\n${out}")
  endif()
endforeach()

# A folder outside the order is named, so that a new folder cannot slip past the check.
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/platform/newfolder/a.h "#include \"platform/core/log.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
string(FIND "${out}" "platform/newfolder/a.h: in no layer" found)
if(status EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "a file outside the layer order went unnamed:\n${out}")
endif()
