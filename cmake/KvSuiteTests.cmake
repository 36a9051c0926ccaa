# Registers one CTest test per GoogleTest suite of a test program: the suite's cases run in one
# process (`--gtest_filter=<suite>.*`). Starting a test process loads some 190 shared libraries,
# which costs more than most cases; a crash still hides only the rest of its own suite.
# Run by CTest before the tests (a directory's TEST_INCLUDE_FILES), so the list follows the program.
#
# Expects: KV_SUITE_PROGRAM, KV_SUITE_LABELS, KV_SUITE_CASE_TIMEOUT, KV_SUITE_ENVIRONMENT, and
# KV_SUITE_CASE_PER_PROCESS: the suites whose every case needs a process of its own.
if(NOT EXISTS "${KV_SUITE_PROGRAM}")
  add_test("${KV_SUITE_LABELS}_NOT_BUILT" "${KV_SUITE_PROGRAM}")
  return()
endif()
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${KV_SUITE_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # A program that cannot list its cases fails as a test of its own, with its output.
  add_test("${KV_SUITE_LABELS}_NOT_LISTED" "${KV_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()

# The listing: a suite's line ("Suite." or "Prefix/Suite.", maybe followed by a comment), then one
# indented line per case.
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
    list(APPEND names_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  # list(FIND), not IN_LIST: CTest reads this file without the project's policies.
  list(FIND KV_SUITE_CASE_PER_PROCESS "${suite}" per_case)
  if(per_case GREATER -1)
    foreach(name IN LISTS names_${suite})
      add_test("${name}" "${KV_SUITE_PROGRAM}" "--gtest_filter=${name}")
      set_tests_properties("${name}" PROPERTIES LABELS "${KV_SUITE_LABELS}" TIMEOUT "${KV_SUITE_CASE_TIMEOUT}"
                           ENVIRONMENT "${KV_SUITE_ENVIRONMENT}")
    endforeach()
    continue()
  endif()
  # The case limit for the first case, and half of it for each further one: a suite past that is
  # hung, not slow.
  math(EXPR timeout "${KV_SUITE_CASE_TIMEOUT} + (${cases_${suite}} - 1) * ${KV_SUITE_CASE_TIMEOUT} / 2")
  add_test("${suite}.*" "${KV_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}.*" PROPERTIES LABELS "${KV_SUITE_LABELS}" TIMEOUT "${timeout}"
                       ENVIRONMENT "${KV_SUITE_ENVIRONMENT}")
endforeach()
