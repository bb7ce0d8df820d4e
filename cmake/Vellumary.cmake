# Build helpers shared by every folder.
find_package(GTest REQUIRED)
include(GoogleTest)

set(VM_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})

# vm_add_library(<name> [deps...]): one static library of the *.cpp files of the
# current folder.
function(vm_add_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${VM_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# vm_add_test(<name> [libs...]): one GoogleTest program of the *.cpp files of the
# current folder, each test registered with CTest. Tests run from the source root
# so fixtures are found as tests/fixtures/...
function(vm_add_test name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${VM_INCLUDE_DIRS})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name})
endfunction()
