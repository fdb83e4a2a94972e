# Checks that no source file includes from a layer above its own (HACKING.md):
#
#   0 platform/          every Linux call
#   1 common/            the user-file layouts and helpers both programs share
#   2 the pure rules     game/poker/'s files of dravlen_rules
#   3 the game           game/door/, game/driver/, game/screens/, the rest of game/poker/
#   4 the programs       game/driver/main.cpp, recshift/, tools/, bench/, tests/
#
# A file may include its own layer and those below it. Three fences on top:
# the files of dravlen_rules (RULES_FILES, from common/ and game/poker/)
# include only the standard library, each other, platform/error_numbers.h
# and the generated dravlen_version.h; above platform/, the game, common/
# and RECSHIFT include no system header (only the standard library, and
# libtelnet in the caller's connection), the tools only the standard library
# and the JSON library; and game/door/ does not include the driver's leaving
# code, whose farewell follows the door's saving (the error guards save
# through game/door/saving.h).
#
# cmake -DSOURCE_DIR=<repository> -DRULES_FILES=a,b,... -P check_layers.cmake
# cmake -DSELF_TEST=ON -DSCRATCH=<empty folder> -P check_layers.cmake
#   builds a small tree with one fault of each kind and fails unless exactly
#   those are found (game/poker/rule_play.cpp, not one of the pure rules, is
#   of the game and may include game/door/).
cmake_minimum_required(VERSION 3.25)

# The layer of a file given by its path from the top of the tree.
function(layer_of path rules out)
  if(path MATCHES "^platform/")
    set(layer 0)
  elseif(path MATCHES "^common/")
    set(layer 1)
  elseif(path STREQUAL "game/driver/main.cpp")
    set(layer 4)
  elseif(path MATCHES "^game/poker/")
    string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${path}")
    if(stem IN_LIST rules)
      set(layer 2)
    else()
      set(layer 3)
    endif()
  elseif(path MATCHES "^game/")
    set(layer 3)
  else()
    set(layer 4)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

set(LAYER_NAMES "platform" "common" "the pure rules" "the game" "the programs")

# Every fault found under `root`, one message each, into `out`.
function(check_tree root rules out)
  set(faults "")
  file(GLOB_RECURSE files RELATIVE ${root} LIST_DIRECTORIES false
       ${root}/platform/* ${root}/common/* ${root}/game/* ${root}/recshift/* ${root}/tools/* ${root}/bench/*
       ${root}/tests/*)
  list(FILTER files INCLUDE REGEX "\\.(h|cpp)$")
  foreach(file ${files})
    layer_of(${file} "${rules}" layer)
    string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${file}")
    set(pure FALSE)
    if(stem IN_LIST rules)
      set(pure TRUE)
    endif()
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(included ${CMAKE_MATCH_1})
        if(EXISTS ${root}/${included})
          set(target ${included})
        elseif(EXISTS ${root}/${folder}/${included})
          set(target ${folder}/${included})
        elseif(included STREQUAL "dravlen_version.h")
          # Generated from project(): the version text, below everything.
          continue()
        else()
          list(APPEND faults "${file}: includes \"${included}\", which is in no folder of the tree")
          continue()
        endif()
        layer_of(${target} "${rules}" to)
        if(to GREATER layer)
          list(GET LAYER_NAMES ${layer} from_name)
          list(GET LAYER_NAMES ${to} to_name)
          list(APPEND faults "${file} (${from_name}) includes ${target} (${to_name}), a layer above its own")
        endif()
        if(file MATCHES "^game/door/" AND target STREQUAL "game/driver/leaving.h")
          list(APPEND faults "${file} includes game/driver/leaving.h: the door saves through game/door/saving.h")
        endif()
        if(pure)
          string(REGEX REPLACE "\\.(h|cpp)$" "" target_stem "${target}")
          if(NOT target_stem IN_LIST rules AND NOT target STREQUAL "platform/error_numbers.h")
            list(APPEND faults "${file} is one of the pure rules but includes ${target}, which is not")
          endif()
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        # Standard library headers have a bare name: <string>, <cstdio>.
        if(header MATCHES "^[a-z_]+$")
          continue()
        endif()
        if(pure)
          list(APPEND faults "${file} is one of the pure rules but includes <${header}>")
        elseif(file MATCHES "^(common|game|recshift)/")
          if(NOT (file STREQUAL "game/door/comm_port.cpp" AND header STREQUAL "libtelnet.h"))
            list(APPEND faults "${file} includes <${header}>: system calls belong in platform/")
          endif()
        elseif(file MATCHES "^tools/")
          if(NOT header MATCHES "^nlohmann/")
            list(APPEND faults "${file} includes <${header}>: system calls belong in platform/")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

if(SELF_TEST)
  if(NOT SCRATCH)
    message(FATAL_ERROR "SELF_TEST needs -DSCRATCH=<folder>")
  endif()
  file(REMOVE_RECURSE ${SCRATCH})
  # One fault of each kind, and files that break no rule beside them.
  file(WRITE ${SCRATCH}/platform/files.h "#pragma once\n#include <string>\n#include <sys/stat.h>\n")
  file(WRITE ${SCRATCH}/platform/error_numbers.h "#pragma once\n")
  file(WRITE ${SCRATCH}/platform/up.h "#include \"common/ok.h\"\n")
  file(WRITE ${SCRATCH}/common/ok.h "#include \"platform/files.h\"\n#include <vector>\n")
  file(WRITE ${SCRATCH}/common/up.h "#include \"game/poker/rule.h\"\n")
  file(WRITE ${SCRATCH}/common/pure.h
       "#include \"platform/error_numbers.h\"\n#include \"dravlen_version.h\"\n#include <string>\n")
  file(WRITE ${SCRATCH}/game/poker/rule.h "#include \"common/pure.h\"\n#include \"common/ok.h\"\n")
  file(WRITE ${SCRATCH}/game/poker/rule.cpp "#include \"game/poker/rule.h\"\n#include <unistd.h>\n")
  file(WRITE ${SCRATCH}/game/poker/rule_play.cpp "#include \"game/poker/rule.h\"\n#include \"game/door/door.h\"\n")
  file(WRITE ${SCRATCH}/game/door/door.h "#include \"tools/tool.h\"\n#include <sys/socket.h>\n")
  file(WRITE ${SCRATCH}/game/door/comm_port.cpp "#include <libtelnet.h>\n#include \"no/such.h\"\n")
  file(WRITE ${SCRATCH}/game/door/guard.cpp "#include \"game/driver/leaving.h\"\n#include \"game/driver/clock.h\"\n")
  file(WRITE ${SCRATCH}/game/driver/leaving.h "#include \"game/door/door.h\"\n")
  file(WRITE ${SCRATCH}/game/driver/clock.h "#pragma once\n")
  file(WRITE ${SCRATCH}/game/driver/main.cpp "#include \"tools/tool.h\"\n")
  file(WRITE ${SCRATCH}/tools/tool.h "#include \"game/poker/rule.h\"\n#include <nlohmann/json.hpp>\n")
  file(WRITE ${SCRATCH}/tests/area/near.h "#pragma once\n")
  file(WRITE ${SCRATCH}/tests/area/a_test.cpp "#include \"near.h\"\n#include <unistd.h>\n#include \"game/door/door.h\"\n")
  check_tree(${SCRATCH} "common/pure;game/poker/rule" faults)
  set(expected
      "platform/up.h (platform) includes common/ok.h (common), a layer above its own"
      "common/up.h (common) includes game/poker/rule.h (the pure rules), a layer above its own"
      "game/poker/rule.h is one of the pure rules but includes common/ok.h, which is not"
      "game/poker/rule.cpp is one of the pure rules but includes <unistd.h>"
      "game/door/door.h (the game) includes tools/tool.h (the programs), a layer above its own"
      "game/door/door.h includes <sys/socket.h>: system calls belong in platform/"
      "game/door/comm_port.cpp: includes \"no/such.h\", which is in no folder of the tree"
      "game/door/guard.cpp includes game/driver/leaving.h: the door saves through game/door/saving.h")
  list(SORT faults)
  list(SORT expected)
  if(NOT faults STREQUAL expected)
    string(REPLACE ";" "\n  " found "${faults}")
    string(REPLACE ";" "\n  " wanted "${expected}")
    message(FATAL_ERROR "the layer check found:\n  ${found}\nwhere it should find:\n  ${wanted}")
  endif()
  file(REMOVE_RECURSE ${SCRATCH})
  return()
endif()

if(NOT SOURCE_DIR OR NOT RULES_FILES)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -DRULES_FILES=a,b,... -P check_layers.cmake")
endif()
string(REPLACE "," ";" rules "${RULES_FILES}")
foreach(stem ${rules})
  if(NOT EXISTS ${SOURCE_DIR}/${stem}.h)
    message(FATAL_ERROR "${stem}.h of the pure rules does not exist")
  endif()
endforeach()
check_tree(${SOURCE_DIR} "${rules}" faults)
if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${count} include(s) against the layers (HACKING.md):\n  ${text}")
endif()
message(STATUS "every include goes to its own layer or one below")
