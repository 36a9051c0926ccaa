# Registers one CTest test per GoogleTest suite of a test program: the suite's cases run in one
# process (`--gtest_filter=<suite>.*`). Starting a test process loads some 190 shared libraries,
# which costs more than most cases; a crash still hides only the rest of its own suite.
# Run by CTest before the tests (a directory's TEST_INCLUDE_FILES), so the list follows the program.
#
# Expects: KV_SUITE_PROGRAM, KV_SUITE_LABELS, KV_SUITE_CASE_TIMEOUT, KV_SUITE_ENVIRONMENT,
# KV_SUITE_ENVIRONMENT_MODIFICATION (may be empty), KV_SUITE_CASE_PER_PROCESS: the suites whose every
# case needs a process of its own, and KV_SUITE_CASE_FILTER: a regular expression of the full case
# names ("Suite.Case", "Prefix/Suite.Case/0") to run, or empty for all of them. A suite with some of
# its cases selected runs those in one process (a --gtest_filter listing them); one with none is left
# out. KV_SUITE_RUN_ELSEWHERE: suites that other tests start (a child process, the xvfb job).
# KV_SUITE_COSTS: "Suite=seconds" of the slow suites, CTest's COST of their tests (the costliest start
# first).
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
    # Reset, not only set: CTest reads every program's file in one scope, and two programs may have
    # suites of the same name.
    set(cases_${suite} 0)
    set(names_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
    list(APPEND names_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

# Sets the test's properties; ENVIRONMENT_MODIFICATION only when there is one, as an empty value is
# an error.
macro(kv_suite_test_properties name timeout)
  set_tests_properties("${name}" PROPERTIES LABELS "${KV_SUITE_LABELS}" TIMEOUT "${timeout}"
                       ENVIRONMENT "${KV_SUITE_ENVIRONMENT}")
  if(KV_SUITE_ENVIRONMENT_MODIFICATION)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT_MODIFICATION "${KV_SUITE_ENVIRONMENT_MODIFICATION}")
  endif()
endmacro()

foreach(suite IN LISTS suites)
  list(FIND KV_SUITE_RUN_ELSEWHERE "${suite}" elsewhere)
  if(elsewhere GREATER -1)
    continue()
  endif()
  set(selected ${names_${suite}})
  if(NOT "${KV_SUITE_CASE_FILTER}" STREQUAL "")
    list(FILTER selected INCLUDE REGEX "${KV_SUITE_CASE_FILTER}")
  endif()
  list(LENGTH selected count)
  if(count EQUAL 0)
    continue()
  endif()
  # list(FIND), not IN_LIST: CTest reads this file without the project's policies.
  list(FIND KV_SUITE_CASE_PER_PROCESS "${suite}" per_case)
  if(per_case GREATER -1)
    foreach(name IN LISTS selected)
      add_test("${name}" "${KV_SUITE_PROGRAM}" "--gtest_filter=${name}")
      kv_suite_test_properties("${name}" "${KV_SUITE_CASE_TIMEOUT}")
    endforeach()
    continue()
  endif()
  # The case limit for the first case, and half of it for each further one: a suite past that is
  # hung, not slow.
  math(EXPR timeout "${KV_SUITE_CASE_TIMEOUT} + (${count} - 1) * ${KV_SUITE_CASE_TIMEOUT} / 2")
  if(count EQUAL "${cases_${suite}}")
    set(name "${suite}.*")
    set(filter "${suite}.*")
  else()
    # Named apart from the whole suite's test, so that a test name never claims cases it leaves out.
    set(name "${suite}.selected")
    list(JOIN selected ":" filter)
  endif()
  add_test("${name}" "${KV_SUITE_PROGRAM}" "--gtest_filter=${filter}")
  kv_suite_test_properties("${name}" "${timeout}")
  foreach(cost IN LISTS KV_SUITE_COSTS)
    if(cost MATCHES "^([^=]+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      set_tests_properties("${name}" PROPERTIES COST "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
