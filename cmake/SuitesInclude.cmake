# voskelt_write_suites_include(<include file> <target> <CTest file>)
# The file CTest reads for a test program: the program's CTest file once a
# link wrote it; until then a program not built shows as the failing test
# <target>_NOT_BUILT, as CMake's own discovery shows it.
function(voskelt_write_suites_include include_file target ctest_file)
  file(WRITE ${include_file} "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
                             "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
endfunction()
