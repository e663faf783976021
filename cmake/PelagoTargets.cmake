# Project-wide compile settings and the helpers every folder uses to declare its targets.
# Sources are collected by folder so that adding a class file needs no edit here.

add_library(pelago_options INTERFACE)
target_compile_options(pelago_options INTERFACE -Wall -Wextra -Wpedantic)
if(PELAGO_WERROR)
  target_compile_options(pelago_options INTERFACE -Werror)
endif()
if(PELAGO_SANITIZE)
  target_compile_options(pelago_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                  -fno-omit-frame-pointer)
  target_link_options(pelago_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(pelago_options INTERFACE ${CMAKE_SOURCE_DIR})

# pelago_add_library(NAME DIRS <folder>... [DEPS ...] [PRIVATE_DEPS ...])
# A shared library built from every .cpp file directly in each <folder>.
function(pelago_add_library name)
  cmake_parse_arguments(ARG "" "" "DIR;DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources "")
  set(headers "")
  foreach(dir ${ARG_DIR} ${ARG_DIRS})
    file(GLOB dirSources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB dirHeaders CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND sources ${dirSources})
    list(APPEND headers ${dirHeaders})
  endforeach()
  if(NOT sources)
    message(STATUS "${name}: no sources yet, not built")
    return()
  endif()
  add_library(${name} SHARED ${sources} ${headers})
  target_link_libraries(${name} PUBLIC pelago_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# pelago_add_tests(DIR <folder> LIBS ...)
# One test executable per *Test.cpp file, so a test file that does not build holds up only itself.
function(pelago_add_tests)
  cmake_parse_arguments(ARG "" "DIR;LABEL" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*Test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${ARG_DIR}/support/*.cpp)
  foreach(test ${tests})
    get_filename_component(testName ${test} NAME_WE)
    add_executable(${testName} ${test} ${support})
    target_link_libraries(${testName} PRIVATE pelago_options ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${testName} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "TZ=Asia/Shanghai")
  endforeach()
endfunction()
