# Writes the CTest file of a GoogleTest program (cmake -P, after each link):
# each test suite becomes one CTest test that runs all its tests in one
# process, and a suite run once per database backend one CTest test a backend.
# Starting a test program costs about 0.1 s (loading its hundred shared
# libraries, Qt's start-up), most of the time of a test that opens no database.
#   EXE    the test program          OUT    the CTest file to write
#   WD     its working folder        LABEL  the tests' label
#   LOCK   a resource the tests take one at a time (may be empty)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WD}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()
# A parameter's text after "#" may hold any character: only the names are kept.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# A run with a skipped test and no failed one exits with 77
# (tests/support/TestMain.cpp), which CTest shows as skipped; a skip among
# tests that ran does not hide a failure of another. Its lines "VOSKELT
# SKIPPED <test>: <reason>" name them (scripts/test shows them).
set(common "WORKING_DIRECTORY [==[${WD}]==] ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;VOSKELT_SKIPPED_EXIT=77]==] "
           "SKIP_RETURN_CODE 77 LABELS [==[${LABEL}]==]")
if(LOCK)
  string(APPEND common " RESOURCE_LOCK [==[${LOCK}]==]")
endif()
set(text "")
set(groups "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +(.+)$")
    set(test "${CMAKE_MATCH_1}")
    set(full "${suite}.${test}")
    if(full MATCHES "DISABLED_")
      # shown as not run, as the discovery of single tests shows them
      string(REPLACE "DISABLED_" "" name "${full}")
      string(APPEND text "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${full}]==])\n"
             "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE ${common})\n")
      continue()
    endif()
    if(test MATCHES "/(SQLite|PostgreSQL)$")
      set(group "${suite}.*/${CMAKE_MATCH_1}")
      set(perBackend_${suite} TRUE)
    else()
      set(group "${suite}.*")
    endif()
    if(NOT DEFINED seen_${group})
      set(seen_${group} TRUE)
      list(APPEND groups "${group}")
    endif()
  endif()
endforeach()

foreach(group IN LISTS groups)
  set(filter "${group}")
  if(group MATCHES "^(.*)\\.\\*$")
    if(DEFINED "perBackend_${CMAKE_MATCH_1}")
      # the suite's other tests, without those its backend groups run
      set(filter "${group}-${group}/SQLite:${group}/PostgreSQL")
    endif()
  endif()
  # named after the label too: two programs may have suites of one name
  string(APPEND text "add_test([==[${LABEL}:${group}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${LABEL}:${group}]==] PROPERTIES ${common})\n")
endforeach()
file(WRITE "${OUT}" "${text}")
