# Checks that no source file includes a header of a room above its own.
#
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_rooms.cmake
#   cmake -DSOURCE_DIR=<tree> -DLIST=1 -P cmake/check_rooms.cmake
#
# The rooms (top-level folders) and their order, lowest first, are read from
# README.md, between the lines <!-- rooms --> and <!-- /rooms -->: the one
# place that states them. A file may include its own room and any room below
# it. Test code (a file whose name holds "test", "fixture" or "harness", the
# folders testing/ and testhost/, the rooms testsupport/ and bench/) stands
# above every room and may include any of them. With LIST=1 every include
# that crosses rooms is counted, room to room, to help place a new room.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_rooms: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(test_rooms testsupport bench)

file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCH "<!-- rooms -->(.*)<!-- /rooms -->" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "check_rooms: README.md has no <!-- rooms --> block")
endif()
set(block "${CMAKE_MATCH_1}")
# The block is a fenced list: one room a line, lowest first, optionally
# followed by a dash and what the room holds.
string(REGEX MATCHALL "\n[a-z_]+" lines "${block}")
set(rooms "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" room)
  list(APPEND rooms "${room}")
endforeach()
list(LENGTH rooms room_count)
if(room_count LESS 2)
  message(FATAL_ERROR "check_rooms: the rooms block of README.md lists no order")
endif()

# Every top-level folder with sources must have a place.
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(failures 0)
foreach(entry IN LISTS top_entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND EXISTS "${SOURCE_DIR}/${entry}/CMakeLists.txt")
    list(FIND rooms "${entry}" at)
    list(FIND test_rooms "${entry}" test_at)
    if(at EQUAL -1 AND test_at EQUAL -1)
      message("${entry}/: a room without a place in the order of README.md")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

set(crossings "")
foreach(room IN LISTS rooms test_rooms)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${room}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${room}/*.cpp" "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.c")
  list(FIND rooms "${room}" from_rank)
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    set(is_test OFF)
    if(from_rank EQUAL -1 OR name MATCHES "test|fixture|harness" OR source MATCHES "/(testing|testhost)/")
      set(is_test ON)
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([a-z_]+)/" _ "${include}")
      set(to "${CMAKE_MATCH_1}")
      if(to STREQUAL room)
        continue()
      endif()
      list(FIND rooms "${to}" to_rank)
      list(FIND test_rooms "${to}" to_test)
      if(to_rank EQUAL -1 AND to_test EQUAL -1)
        continue()  # not a room of this tree (a system or generated header)
      endif()
      if(LIST)
        list(APPEND crossings "${room} -> ${to}")
      endif()
      if(is_test)
        continue()
      endif()
      if(to_test GREATER -1 OR to_rank GREATER from_rank)
        string(STRIP "${include}" include)
        message("${source}: ${include}: ${to}/ stands above ${room}/")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(LIST)
  list(SORT crossings)
  set(previous "")
  set(count 0)
  list(APPEND crossings "<end>")
  foreach(crossing IN LISTS crossings)
    if(NOT crossing STREQUAL previous AND NOT previous STREQUAL "")
      message("${previous}: ${count}")
      set(count 0)
    endif()
    set(previous "${crossing}")
    math(EXPR count "${count} + 1")
  endforeach()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "check_rooms: ${failures} include(s) against the order of the rooms")
endif()
message("check_rooms: every include keeps to the order of the ${room_count} rooms")
