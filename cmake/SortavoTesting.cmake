# sortavo_add_tests(<name> SOURCES ... LIBS ...)
# One GoogleTest program per folder. Its main (testsupport/test_main.cpp)
# gives every test process its own settings, temporary and runtime folders and
# a QApplication on Qt's offscreen platform, so no environment has to be
# passed through CTest.
function(sortavo_add_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Sanitized code runs several times slower; a limit meant to catch a hang
  # must not fail a slow but healthy test there (the tests' own hang guards
  # are stretched by the same factor: testsupport/hang_guard.h).
  if(SORTAVO_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} sortavo_testsupport)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    # Tests named DISABLED_ run only as child processes of other tests.
    TEST_FILTER "-*.DISABLED_*"
    WORKING_DIRECTORY ${SORTAVO_PROGRAM_DIR}
    # Listing the tests starts the program; on a busy machine (or a sanitized
    # build) that takes longer than CMake's 5 s default, and the whole
    # program's tests would then go unlisted and fail.
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
