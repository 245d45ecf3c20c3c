# cmake -D WORK=<empty folder> -P not-built.cmake
# What CTest shows for a test program, before and after its link wrote its
# CTest file: a program not built is a failing test, not a missing one.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SuitesInclude.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ctest_file ${WORK}/test_sample_suites.cmake)
voskelt_write_suites_include(${WORK}/test_sample_suites_include.cmake test_sample ${ctest_file})
file(WRITE ${WORK}/CTestTestfile.cmake "include(\"${WORK}/test_sample_suites_include.cmake\")\n")

function(run_ctest expect_fail expect_text refuse_text)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --timeout 60 WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_fail AND rc EQUAL 0)
    message(FATAL_ERROR "CTest passed where it should fail:\n${out}")
  elseif(NOT expect_fail AND NOT rc EQUAL 0)
    message(FATAL_ERROR "CTest failed where it should pass:\n${out}")
  endif()
  if(NOT out MATCHES "${expect_text}")
    message(FATAL_ERROR "CTest's output does not show '${expect_text}':\n${out}")
  endif()
  if(refuse_text AND out MATCHES "${refuse_text}")
    message(FATAL_ERROR "CTest's output still shows '${refuse_text}':\n${out}")
  endif()
endfunction()

# Not built: the run fails, naming the program.
run_ctest(TRUE "test_sample_NOT_BUILT" "")
# Built: its own tests run instead.
file(WRITE ${ctest_file} "add_test(SampleSuite \"${CMAKE_COMMAND}\" -E true)\n")
run_ctest(FALSE "SampleSuite \\.* +Passed" "NOT_BUILT")
file(REMOVE_RECURSE ${WORK})
