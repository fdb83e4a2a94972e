# Checks the command that links a program: every library of REQUIRED is on
# it and none of FORBIDDEN (dravlen-odds links the pure rules and the
# platform, never the game nor libtelnet).
#
# cmake -DBUILD_DIR=<build> -DGENERATOR=<CMAKE_GENERATOR> -DMAKE_PROGRAM=<ninja or make>
#       -DTARGET=<program> -DTARGET_DIR=<its folder, from the build's top>
#       -DREQUIRED=a,b -DFORBIDDEN=c,d -P check_link_line.cmake
#
# The names are matched as words of the link line, without regard to the
# folder or to the form (libtelnet.so, -ltelnet: name "telnet").
cmake_minimum_required(VERSION 3.25)

foreach(setting BUILD_DIR GENERATOR TARGET)
  if(NOT ${setting})
    message(FATAL_ERROR "check_link_line.cmake needs -D${setting}=...")
  endif()
endforeach()

if(GENERATOR MATCHES "Ninja")
  # Every command that builds the target, its own link last.
  execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t commands ${TARGET}
                  OUTPUT_VARIABLE commands RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${MAKE_PROGRAM} -t commands ${TARGET} failed")
  endif()
  string(STRIP "${commands}" commands)
  string(REGEX REPLACE "^.*\n" "" line "${commands}")
else()
  set(link_file ${BUILD_DIR}/${TARGET_DIR}/CMakeFiles/${TARGET}.dir/link.txt)
  if(NOT EXISTS ${link_file})
    message(FATAL_ERROR "no link command for ${TARGET} at ${link_file}")
  endif()
  file(READ ${link_file} line)
endif()

if(NOT line MATCHES "-o [^ ]*${TARGET}( |$)")
  message(FATAL_ERROR "the last command for ${TARGET} does not link it:\n${line}")
endif()

# The libraries of the line by name: .../libdravlen_rules.a -> dravlen_rules,
# /usr/lib/.../libtelnet.so -> telnet, -ltelnet -> telnet.
string(REPLACE " " ";" words "${line}")
set(libraries "")
foreach(word ${words})
  if(word MATCHES "^-l(.+)$")
    list(APPEND libraries ${CMAKE_MATCH_1})
  elseif(word MATCHES "(^|/)lib([^/]+)\\.(a|so)(\\.[0-9.]+)?$")
    list(APPEND libraries ${CMAKE_MATCH_2})
  endif()
endforeach()

string(REPLACE "," ";" required "${REQUIRED}")
string(REPLACE "," ";" forbidden "${FORBIDDEN}")
set(faults "")
foreach(name ${required})
  if(NOT name IN_LIST libraries)
    list(APPEND faults "lib${name} is missing")
  endif()
endforeach()
foreach(name ${forbidden})
  if(name IN_LIST libraries)
    list(APPEND faults "lib${name} is linked")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" ", " text "${faults}")
  message(FATAL_ERROR "${TARGET}: ${text}\nlinked: ${libraries}\n${line}")
endif()
string(REPLACE ";" " " text "${libraries}")
message(STATUS "${TARGET} links ${text}")
