# Every target links the same Qt modules so that one precompiled header serves all.
set(VOSKELT_QT_COMPONENTS Core Gui Widgets Sql PrintSupport Network Xml Test)
set(VOSKELT_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Xml)

function(voskelt_pch_target)
  add_library(voskelt_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(voskelt_pch PUBLIC ${VOSKELT_QT_LIBS})
  target_precompile_headers(voskelt_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  # Only the header itself goes through the launcher: it writes the checksum
  # ccache reads for every object that uses the header.
  set_target_properties(voskelt_pch PROPERTIES
    CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/pch-launcher;${CMAKE_SOURCE_DIR}")
  # GCC refuses a header precompiled with optimisation in a unit compiled
  # without it (__OPTIMIZE__): test programs at -O0 get their own.
  if(VOSKELT_TEST_OPTIMIZATION STREQUAL "-O0")
    add_library(voskelt_pch_tests STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_libraries(voskelt_pch_tests PUBLIC ${VOSKELT_QT_LIBS})
    target_compile_options(voskelt_pch_tests PRIVATE -O0)
    target_precompile_headers(voskelt_pch_tests PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
    set_target_properties(voskelt_pch_tests PROPERTIES
      CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/pch-launcher;${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# Warnings are shown, never made errors by the compiler: CI refuses them by
# reading the build's log (scripts/build), so that CI and a local build run
# the same compile commands and share the compiler cache.
set(VOSKELT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# The test programs spend their time starting processes and opening
# databases, not computing: compiled with -O1 they build a third faster and
# run as fast. GCC takes the shared precompiled header (built with -O2) at any
# optimisation level that defines __OPTIMIZE__, so -O1 keeps it; -O0 would not.
# The benchmarks keep the build type's optimisation. With the sanitizers'
# checks GCC takes twice as long over a test batch at -O1 as at -O0, so the
# sanitized suite's test programs are compiled at -O0; its libraries, where
# the tests spend their CPU time, keep -O1 (at -O0 the database tests ran
# seven times as long as plain).
if(VOSKELT_SANITIZE AND NOT VOSKELT_FUZZ)
  set(_test_optimization -O0)
else()
  set(_test_optimization -O1)
endif()
set(VOSKELT_TEST_OPTIMIZATION "${_test_optimization}" CACHE STRING "Optimisation of the test programs (empty: the build type's)")

# Unity builds: the sources of a library or test program are compiled in
# batches of VOSKELT_UNITY_BATCH, one translation unit per batch, so that the
# headers every source includes are read and instantiated once per batch.
# The sources of one batch share one translation unit: their file-local names
# (anonymous namespaces, statics) must differ, and a `using namespace` or a
# macro of one reaches those after it. A source that cannot share is listed
# by the ALONE argument of voskelt_module and voskelt_test
# (docs/decisions/0040-build.md).
option(VOSKELT_UNITY "Compile the sources of a target in batches (unity build)" ON)
set(VOSKELT_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# voskelt_unity(<target> [regexes...])
# Batches the target's sources of the source tree, except those matching one
# of the regexes and those with compile settings of their own (include
# folders, options, definitions), which a batch would not give them. It runs
# when the target's folder has been read, so that sources and settings given
# after the target was made count. A batch is a file of includes written at
# configure time (rewritten only when its list changes); the batched sources
# stay in the target for moc but are not compiled on their own. A batch names
# each source by its path in the source tree, which the include roots and the
# tests' include path both resolve: the same batch text in every clone keeps
# its objects in the compiler cache for all of them (CMake's own unity files
# name the sources by absolute paths).
function(voskelt_unity target)
  if(NOT VOSKELT_UNITY)
    return()
  endif()
  # In a batch a source is an included file, where GCC warns of every type of
  # external linkage that holds a file-local one (a test's fixture, a class's
  # private data); in a file of its own it does not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  list(JOIN ARGN "|" alone)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _voskelt_unity_batches [==[${target}]==] [==[${alone}]==])")
endfunction()

function(_voskelt_unity_batches target alone)
  get_target_property(srcs ${target} SOURCES)
  # A batched source is marked as not compiled on its own, and that mark is
  # the folder's, not the target's: a source that another target of the
  # folder compiles too (the tests' service installers, shared tools) stays
  # out of every batch, or a target that did not batch it would lose it.
  get_directory_property(others BUILDSYSTEM_TARGETS)
  set(shared)
  foreach(other IN LISTS others)
    get_target_property(type ${other} TYPE)
    if(other STREQUAL target OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(theirs ${other} SOURCES)
    get_target_property(theirDir ${other} SOURCE_DIR)
    foreach(src IN LISTS theirs)
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${theirDir}/${src}")
      endif()
      list(APPEND shared "${src}")
    endforeach()
  endforeach()
  set(batchable)
  foreach(src IN LISTS srcs)
    string(FIND "${src}" "${CMAKE_SOURCE_DIR}/" at)
    if(NOT src MATCHES "\\.cpp$" OR NOT at EQUAL 0)
      continue()
    endif()
    if(alone AND src MATCHES "${alone}")
      continue()
    endif()
    if(src IN_LIST shared)
      continue()
    endif()
    set(own FALSE)
    foreach(p GENERATED INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(v ${src} ${p})
      if(v)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      list(APPEND batchable ${src})
    endif()
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(batches)
  list(LENGTH batchable count)
  if(count LESS 2)
    set(batchable)
  endif()
  set(text "")
  set(inBatch 0)
  foreach(src IN LISTS batchable)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    list(LENGTH batches n)
    if(inBatch EQUAL VOSKELT_UNITY_BATCH)
      _voskelt_unity_write(${dir}/batch${n}.cpp "${text}")
      list(APPEND batches ${dir}/batch${n}.cpp)
      set(text "")
      set(inBatch 0)
    endif()
  endforeach()
  if(inBatch GREATER 0)
    list(LENGTH batches n)
    _voskelt_unity_write(${dir}/batch${n}.cpp "${text}")
    list(APPEND batches ${dir}/batch${n}.cpp)
  endif()
  # Batches of a longer list before do not linger.
  file(GLOB old ${dir}/batch*.cpp)
  foreach(f IN LISTS old)
    if(NOT f IN_LIST batches)
      file(REMOVE ${f})
    endif()
  endforeach()
  if(batches)
    set_source_files_properties(${batchable} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
  endif()
endfunction()

function(_voskelt_unity_write file text)
  set(text "// Generated by cmake/VoskeltModule.cmake: a unity batch.\n${text}")
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# voskelt_include_root(<target> <folders...>)
# The layers, enforced by the compiler: a library does not see the source
# tree but a folder of its own in the build tree made of symbolic links to the
# source folders it may use (its own and those of the libraries it links, as
# docs/architecture.md gives them). An include of a higher layer's header is
# then "No such file or directory". Folders are linked whole; a folder inside
# another linked one needs no link of its own.
function(voskelt_include_root target)
  set(folders ${ARGN})
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  set(kept)
  foreach(f IN LISTS folders)
    set(inside FALSE)
    foreach(k IN LISTS kept)
      string(FIND "${f}/" "${k}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Rebuilt only when the folders change, so that a configure run touches nothing.
  set(stamp ${root}/.folders)
  set(previous "")
  if(EXISTS ${stamp})
    file(READ ${stamp} previous)
  endif()
  if(NOT previous STREQUAL "${kept}")
    file(REMOVE_RECURSE ${root})
    foreach(f IN LISTS kept)
      get_filename_component(parent ${root}/${f} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${root}/${f} SYMBOLIC)
    endforeach()
    file(WRITE ${stamp} "${kept}")
  endif()
  set_property(GLOBAL PROPERTY VOSKELT_FOLDERS_${target} ${folders})
  set(VOSKELT_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# voskelt_module(<target> <folder> [DEPS targets...] [LIBS libs...] [EXCLUDE regexes...] [ALONE regexes...])
# A library of every .cpp/.h under <folder> (sub-folders included); a folder
# without sources yet gives an interface library so that dependants link already.
# Files named main.cpp are program entries and stay out of the library.
# The library sees the headers of <folder> and of its DEPS (transitively).
function(voskelt_module target folder)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;EXCLUDE;ALONE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(visible ${folder})
  foreach(dep IN LISTS M_DEPS)
    get_property(dep_folders GLOBAL PROPERTY VOSKELT_FOLDERS_${dep})
    list(APPEND visible ${dep_folders})
  endforeach()
  voskelt_include_root(${target} ${visible})
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${srcs})
    # Dependants compile with include roots of their own (tests and the
    # program with the source tree), so the root stays private.
    target_include_directories(${target} PRIVATE ${VOSKELT_INCLUDE_ROOT})
    target_link_libraries(${target} PUBLIC ${M_DEPS} ${VOSKELT_QT_LIBS} ${M_LIBS})
    target_compile_options(${target} PRIVATE ${VOSKELT_WARNINGS})
    target_precompile_headers(${target} REUSE_FROM voskelt_pch)
    voskelt_unity(${target} ${M_ALONE})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${VOSKELT_QT_LIBS} ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VOSKELT_MODULES ${target})
  # For the layer checks (tests/layers): the folder and what it may use.
  set_property(GLOBAL APPEND PROPERTY VOSKELT_MODULE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY VOSKELT_DEPS_${target} ${M_DEPS})
endfunction()

# A test or benchmark program installs, as the program entry does, the
# services lower layers ask of higher ones, as far as the layers it links go:
# the program's own list when it links the whole program
# (tests/support/ProgramServices.cpp calls program/ServiciosPrograma.h), those
# up to the dialogs (DialogServices.cpp), those of the data module up to the
# record tools (DataModuleServices.cpp).
# Each installer is compiled once, into an object library, and its object
# linked into every program that needs it (an object, unlike a member of an
# archive, is linked whether or not anything calls into it).
function(voskelt_program_services target)
  if("voskelt_all" IN_LIST ARGN)
    _voskelt_services_object(voskelt_program_services_installer ProgramServices.cpp voskelt_program_services)
    target_link_libraries(${target} PRIVATE voskelt_program_services_installer voskelt_program_services)
  elseif("voskelt_dialogs" IN_LIST ARGN)
    _voskelt_services_object(voskelt_dialog_services_installer DialogServices.cpp voskelt_dialogs)
    target_link_libraries(${target} PRIVATE voskelt_dialog_services_installer)
  elseif("voskelt_datamodule" IN_LIST ARGN OR "voskelt_records" IN_LIST ARGN)
    _voskelt_services_object(voskelt_datamodule_services_installer DataModuleServices.cpp voskelt_datamodule)
    target_link_libraries(${target} PRIVATE voskelt_datamodule_services_installer)
  endif()
endfunction()

function(_voskelt_services_object name source dep)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/${source})
  target_link_libraries(${name} PRIVATE ${dep} voskelt_testsupport)
  target_compile_options(${name} PRIVATE ${VOSKELT_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM voskelt_pch)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
endfunction()

# A program none of whose own sources declares a meta-object (Q_OBJECT,
# Q_GADGET, Q_NAMESPACE) or includes a moc or uic file skips Qt's code
# generators: no autogen step and no unit of moc output to compile. A source
# not written yet (generated) counts as needing them.
function(voskelt_moc_when_needed target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _voskelt_moc_when_needed [==[${target}]==])")
endfunction()

function(_voskelt_moc_when_needed target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${dir}/${src}")
    endif()
    if(NOT EXISTS "${src}")
      return()
    endif()
    file(STRINGS "${src}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|moc\"|moc_|ui_" LIMIT_COUNT 1)
    if(hits)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
endfunction()

# Each test suite runs as one CTest test, one a backend for a suite run per
# database backend (cmake/DiscoverSuites.cmake): a test program takes about
# 0.1 s to start, most of a small test's time. OFF runs each test in a process
# of its own.
option(VOSKELT_TEST_GROUPS "Run the tests of a suite in one process" ON)

include(${CMAKE_CURRENT_LIST_DIR}/SuitesInclude.cmake)

# voskelt_test(<target> <folder> [DEPS targets...] [ONLY regexes...] [EXCLUDE regexes...]
#              [SOURCES files...] [ALONE regexes...] [LOCK resource])
# One GoogleTest program per tested folder, every .cpp under tests/<folder>;
# ONLY keeps the files that match, EXCLUDE leaves those that match out (a
# folder's tests that need less than the others get a program of their own);
# SOURCES adds files of other folders (paths from the source tree's root).
function(voskelt_test target folder)
  cmake_parse_arguments(M "" "LOCK" "DEPS;LIBS;ONLY;EXCLUDE;SOURCES;ALONE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(M_ONLY)
    list(JOIN M_ONLY "|" only)
    list(FILTER srcs INCLUDE REGEX "${only}")
  endif()
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  list(TRANSFORM M_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${target} ${srcs} ${M_SOURCES})
  voskelt_program_services(${target} ${M_DEPS})
  target_link_libraries(${target} PRIVATE ${M_DEPS} voskelt_testsupport ${M_LIBS})
  target_compile_options(${target} PRIVATE ${VOSKELT_WARNINGS}
    $<$<NOT:$<CONFIG:Debug>>:${VOSKELT_TEST_OPTIMIZATION}>)
  if(TARGET voskelt_pch_tests)
    target_precompile_headers(${target} REUSE_FROM voskelt_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM voskelt_pch)
  endif()
  voskelt_unity(${target} ${M_ALONE})
  voskelt_moc_when_needed(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  string(REPLACE "/" "_" label "${folder}")
  # The source tree is compiled into the test support; the environment only
  # keeps windows off any screen.
  # LOCK names a resource the program's tests take one at a time.
  if(VOSKELT_TEST_GROUPS)
    # The CTest file is written after each link, from the program's own list.
    set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${ctest_file}
              -D WD=${CMAKE_BINARY_DIR}/tests -D LABEL=${label} -D LOCK=${M_LOCK}
              -P ${CMAKE_SOURCE_DIR}/cmake/DiscoverSuites.cmake
      VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    voskelt_write_suites_include(${include_file} ${target} ${ctest_file})
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    return()
  endif()
  set(lock)
  if(M_LOCK)
    set(lock RESOURCE_LOCK ${M_LOCK})
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${label} ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# voskelt_bench(<target> <sources...> DEPS ...)
function(voskelt_bench target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${M_SOURCES})
  voskelt_program_services(${target} ${M_DEPS})
  target_link_libraries(${target} PRIVATE ${M_DEPS} voskelt_testsupport benchmark::benchmark)
  target_compile_options(${target} PRIVATE ${VOSKELT_WARNINGS})
  target_precompile_headers(${target} REUSE_FROM voskelt_pch)
  voskelt_moc_when_needed(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
