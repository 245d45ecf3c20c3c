# Every target links the same Qt modules so that one precompiled header serves all.
set(VOSKELT_QT_COMPONENTS Core Gui Widgets Sql PrintSupport Network Xml Test)
set(VOSKELT_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Xml)

function(voskelt_pch_target)
  add_library(voskelt_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(voskelt_pch PUBLIC ${VOSKELT_QT_LIBS})
  target_precompile_headers(voskelt_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
endfunction()

# voskelt_module(<target> <folder> [DEPS targets...] [LIBS libs...])
# A library of every .cpp/.h under <folder> (sub-folders included); a folder
# without sources yet gives an interface library so that dependants link already.
# Files named main.cpp are program entries and stay out of the library.
function(voskelt_module target folder)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS} ${VOSKELT_QT_LIBS} ${M_LIBS})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    target_precompile_headers(${target} REUSE_FROM voskelt_pch)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${VOSKELT_QT_LIBS} ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VOSKELT_MODULES ${target})
endfunction()

# A program that links the whole program installs, as the program entry does,
# the services lower layers ask of higher ones (tests/support/ProgramServices.cpp).
function(voskelt_program_services target)
  if("voskelt_all" IN_LIST ARGN)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ProgramServices.cpp)
  endif()
endfunction()

# voskelt_test(<target> <folder> [DEPS targets...])
# One GoogleTest program per tested folder, every .cpp under tests/<folder>.
function(voskelt_test target folder)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  add_executable(${target} ${srcs})
  voskelt_program_services(${target} ${M_DEPS})
  target_link_libraries(${target} PRIVATE ${M_DEPS} voskelt_testsupport ${M_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter)
  target_precompile_headers(${target} REUSE_FROM voskelt_pch)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  string(REPLACE "/" "_" label "${folder}")
  # The source tree is compiled into the test support; the environment only
  # keeps windows off any screen.
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${label}
    DISCOVERY_TIMEOUT 60)
endfunction()

# voskelt_bench(<target> <sources...> DEPS ...)
function(voskelt_bench target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${M_SOURCES})
  voskelt_program_services(${target} ${M_DEPS})
  target_link_libraries(${target} PRIVATE ${M_DEPS} voskelt_testsupport benchmark::benchmark)
  target_precompile_headers(${target} REUSE_FROM voskelt_pch)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
