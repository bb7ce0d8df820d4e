# Build helpers shared by every folder.
include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

set(VM_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})

# Precompiled headers (VM_PCH=ON). Every source of a library or test program
# parses the same engine headers again (a render test is 126 thousand lines once
# preprocessed, GoogleTest and the document's headers most of it), so each target
# can compile them once: the standard headers below and the VM_PCH_<library> list
# of each library it names (a library names itself; a test program names the
# libraries it tests and gets GoogleTest too). They go in ahead of every source, so
# a source must still include what it uses to build with VM_PCH=OFF. Off by
# default: with GCC a precompiled set is 60 to 214 MB, and loading it costs about
# what it saves in all but the heaviest library files (a render test file builds
# no faster with it).
option(VM_PCH "Precompile the common headers of each library and test program" OFF)
set(VM_PCH_STD <algorithm> <functional> <map> <memory> <string> <unordered_map> <vector>)
set(VM_PCH_rtl rtl/sysutils.h rtl/streams.h rtl/variant.h)
set(VM_PCH_rtti rtti/rttitypes.h)
set(VM_PCH_core core/htmlnode.h core/htmlparser.h)
set(VM_PCH_css css/elementstyle.h css/stylesheet.h)
set(VM_PCH_draw draw/canvas.h)
set(VM_PCH_fonts fonts/otffont.h fonts/otftables_glyf.h)
set(VM_PCH_render render/document.h render/element.h)
set(VM_PCH_backends backends/canvasdx.h backends/d2dhelper.h)
set(VM_PCH_panel panel/panel.h)
set(VM_PCH_pdf pdf/pdfdocument.h)
set(VM_PCH_script script/scriptparser.h script/scriptstatements.h)
set(VM_PCH_vcl vcl/gtkhost.h)

# Unity builds (VM_UNITY=ON): a library or test program compiles its sources in
# batches of VM_UNITY_BATCH files, each batch one translation unit, so the engine's
# headers are parsed once a batch rather than once a file. File-local names
# (anonymous namespaces, statics) must therefore differ across the files of one
# target. Batches of 16 compile a cold build in about three quarters of the CPU
# time batches of 8 take.
option(VM_UNITY "Compile the sources of each library and test program in batches" ON)
set(VM_UNITY_BATCH 16 CACHE STRING "Sources per translation unit of a unity build")

function(vm_unity target)
  if(VM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${VM_UNITY_BATCH})
    # A batch includes each source file as GCC includes a header, so a class of a
    # source whose member or base comes from that source's anonymous namespace
    # draws -Wsubobject-linkage, which guards headers shared by several
    # translation units; a source is still compiled once, so the warning is wrong
    # here.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(vm_precompile_headers target)
  if(NOT VM_PCH)
    return()
  endif()
  set(headers ${VM_PCH_STD})
  foreach(lib ${ARGN})
    foreach(h ${VM_PCH_${lib}})
      list(APPEND headers "\"${h}\"")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vm_add_library(<name> [deps...]): one static library of the *.cpp files of the
# current folder.
function(vm_add_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${VM_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC ${ARGN})
  vm_precompile_headers(${name} ${name})
  vm_unity(${name})
endfunction()

# vm_test_code(<target>): the target's own sources (tests, fuzz drivers) build
# unoptimised. Most of their code is GoogleTest's macros and the templates they
# expand, where -O1 costs a third more compile time (half under the sanitizers)
# and buys nothing: the run time goes in the libraries, which keep the build's
# level.
function(vm_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
endfunction()

# vm_add_test(<name> [libs...]): one GoogleTest program of the *.cpp files of the
# current folder, each test registered with CTest. Tests run from the source root
# so fixtures are found as tests/fixtures/...
function(vm_add_test name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${VM_INCLUDE_DIRS})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  # GoogleTest's assertions expand to an if/else behind a switch that keeps a
  # following else from binding to them, but GCC still asks for braces around
  # every "if (c) EXPECT_...(...);".
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(test_${name} PRIVATE -Wno-dangling-else)
  endif()
  vm_test_code(test_${name})
  vm_unity(test_${name})
  vm_precompile_headers(test_${name} ${ARGN})
  if(VM_PCH)
    target_precompile_headers(test_${name} PRIVATE <gtest/gtest.h>)
  endif()
  if(SANITIZE)
    # An instrumented process costs about a second to start and to leak-check at
    # exit, more than most single tests take: the program runs whole, once.
    add_test(NAME test_${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(test_${name} PROPERTIES LABELS ${name} TIMEOUT 3000
      ENVIRONMENT "${VM_SANITIZER_TEST_ENV}")
  else()
    gtest_discover_tests(test_${name}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${name})
  endif()
endfunction()

# vm_embed_resources(<library> NAME1 path1 [NAME2 path2 ...]): compiles data files
# (paths from the source root) into the library and generates
# `void <library>_RegisterResources()`, which registers them under their names for
# TResourceStream (rtl/resources.h). The library's Initialize<Library>() declares and
# calls it: a static library keeps only the objects something refers to, so
# registration is never left to a static constructor. The data goes in through the
# assembler's .incbin, so large files cost no compile time, and each object depends
# on its files, so editing one rebuilds it.
function(vm_embed_resources lib)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "vm_embed_resources(${lib} ...) wants pairs of NAME and path")
  endif()
  string(MAKE_C_IDENTIFIER "${lib}" id)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${id}_resources)
  set(asm "// Generated by vm_embed_resources; do not edit.\n")
  set(decls "")
  set(calls "")
  set(deps "")
  set(names "")
  set(i 0)
  while(args)
    list(POP_FRONT args name path)
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${CMAKE_SOURCE_DIR}/${path}")
    endif()
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      message(FATAL_ERROR "vm_embed_resources(${lib}): no file ${path}")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
      message(FATAL_ERROR "vm_embed_resources(${lib}): resource names are letters, digits, _ . -: ${name}")
    endif()
    string(TOUPPER "${name}" upper)
    if(upper IN_LIST names)
      message(FATAL_ERROR "vm_embed_resources(${lib}): ${name} named twice")
    endif()
    list(APPEND names ${upper})
    list(APPEND deps "${path}")
    string(REPLACE "\\" "\\\\" escaped "${path}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    set(sym vm_res_${id}_${i})
    string(APPEND asm
      "  .section .rodata.${sym},\"a\",@progbits\n"
      "  .balign 16\n"
      "  .globl ${sym}\n  .hidden ${sym}\n"
      "${sym}:\n"
      "  .incbin \"${escaped}\"\n"
      "  .globl ${sym}_end\n  .hidden ${sym}_end\n"
      "${sym}_end:\n"
      "  .byte 0\n")
    string(APPEND decls "extern \"C\" const uint8_t ${sym}[], ${sym}_end[];\n")
    string(APPEND calls "  RegisterResource(\"${name}\", ${sym}, size_t(${sym}_end - ${sym}));\n")
    math(EXPR i "${i} + 1")
  endwhile()
  string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")
  set(cpp "// Generated by vm_embed_resources; do not edit.\n")
  string(APPEND cpp "#include <cstddef>\n#include <cstdint>\n\n#include \"rtl/resources.h\"\n\n")
  string(APPEND cpp "#pragma GCC visibility push(hidden)\n${decls}#pragma GCC visibility pop\n\n")
  string(APPEND cpp "void ${id}_RegisterResources();\n\nvoid ${id}_RegisterResources() {\n${calls}}\n")
  vm_write_if_changed(${dir}/resources.S "${asm}")
  vm_write_if_changed(${dir}/resources.cpp "${cpp}")
  target_sources(${lib} PRIVATE ${dir}/resources.S ${dir}/resources.cpp)
  set_source_files_properties(${dir}/resources.S TARGET_DIRECTORY ${lib}
    PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()
