# Checks that every #include "..." of the tree points down the layer order, or stays in its own layer.
#   cmake -DROOT=<repository root> -P cmake/check_layers.cmake
# Fails naming each include that points up. Includes that do not start with a folder of the tree are the
# including folder's own ("router.h" in tools/backend) and are not checked. tests/, bench/ and fuzz/ may include
# anything and are not scanned.
#
# The order, lowest first; folders of one level may include each other. A layer may include only its own level
# and those below it.
cmake_minimum_required(VERSION 3.25)

set(levels
    platform/core platform/input platform/routine platform/settings platform/codec platform/assets platform/scene
    platform/task platform/rx platform/tween platform/ui platform/audio platform/anim platform/render platform/net
    platform/physics platform/host platform/native
    foundation/json_mapper foundation/pinyin foundation/config foundation/corvix
    "navigation services"
    "shell games interaction"
    app
    tools)
# Test support: it includes the platform alone, and only tests, benchmarks and fuzz targets include it.
set(test_support platform/testing)
set(test_support_includes_up_to platform/native)
set(top_folders platform foundation navigation services shell games interaction app tools content tests bench fuzz)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> -P check_layers.cmake")
endif()

set(rank 0)
foreach(level IN LISTS levels)
  string(REPLACE " " ";" folders "${level}")
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
    list(APPEND layers ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
set(test_support_rank ${rank})  # above every layer: none of them may include it

# The layer of a path from the root ("platform/core/log.h" -> platform/core), or "" when it names none.
function(layer_of path out)
  set(found "")
  if(path MATCHES "^${test_support}/")
    set(found ${test_support})
  else()
    foreach(layer IN LISTS layers)
      if(path MATCHES "^${layer}/")
        set(found ${layer})
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(violations "")
set(scanned 0)
foreach(folder platform foundation navigation services shell games interaction app tools)
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT}
       ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc)
  foreach(source IN LISTS sources)
    layer_of(${source} from)
    if(from STREQUAL "")
      set(violations "${violations}\n  ${source}: in no layer of the order (add its folder to cmake/check_layers.cmake)")
      continue()
    endif()
    if(from STREQUAL test_support)
      set(from_rank ${rank_${test_support_includes_up_to}})
    else()
      set(from_rank ${rank_${from}})
    endif()
    math(EXPR scanned "${scanned} + 1")
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]+" top "${included}")
      if(NOT included MATCHES "/" OR NOT top IN_LIST top_folders)
        continue()  # the folder's own header
      endif()
      layer_of(${included} to)
      if(to STREQUAL from)
        continue()
      elseif(to STREQUAL test_support)
        set(to_rank ${test_support_rank})
      elseif(to STREQUAL "")
        set(to_rank ${test_support_rank})  # content/, tests/, bench/, fuzz/ or a folder outside the order
      else()
        set(to_rank ${rank_${to}})
      endif()
      if(to_rank GREATER from_rank)
        if(to STREQUAL "")
          set(to "${top}")
        endif()
        set(violations "${violations}\n  ${source}: #include \"${included}\" points up, from ${from} to ${to}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT violations STREQUAL "")
  message(FATAL_ERROR "includes against the layer order (see ARCHITECTURE.md, section 1):${violations}")
endif()
message(STATUS "${scanned} files checked: every include points down the layer order")
