# tolvane_module(NAME DIR [DEPS ...] [PRIVATE DEPS ...]): a static library made of every .cpp in
# DIR. DEPS are part of the module's interface (its headers include them); those after PRIVATE are
# only for its .cpp files, so a module's users cannot include a library it keeps to itself.
# Globbing keeps a new file pair a one-step change; CONFIGURE_DEPENDS re-globs on build.
function(tolvane_module name dir)
  cmake_parse_arguments(PARSE_ARGV 2 _mod "" "" "PRIVATE")
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(_src)
    add_library(${name} STATIC ${_src})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    # Nothing is compiled here, so nothing can be kept private.
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(_mod_UNPARSED_ARGUMENTS OR _mod_PRIVATE)
      target_link_libraries(${name} INTERFACE ${_mod_UNPARSED_ARGUMENTS} ${_mod_PRIVATE})
    endif()
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(_mod_UNPARSED_ARGUMENTS)
      target_link_libraries(${name} PUBLIC ${_mod_UNPARSED_ARGUMENTS})
    endif()
    if(_mod_PRIVATE)
      target_link_libraries(${name} PRIVATE ${_mod_PRIVATE})
    endif()
  endif()
endfunction()

# tolvane_test(NAME DIR [DEPS ...]): one GoogleTest program of every *_test.cpp in DIR.
function(tolvane_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TOLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
