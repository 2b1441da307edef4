# glimmer_library(name DEPS ...): a static library made of every .cpp of the
# calling folder, named glimmer_<name>, with src/ on the include path.
function(glimmer_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(glimmer_${name} STATIC ${sources})
    target_include_directories(glimmer_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(glimmer_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(glimmer_${name} INTERFACE)
    target_include_directories(glimmer_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(glimmer_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A sanitized build runs several times slower: its tests get this many times
# the time, as a whole (CTest's limit) and in what they wait for.
if(GLIMMER_SANITIZE)
  set(GLIMMER_TEST_PATIENCE 3)
else()
  set(GLIMMER_TEST_PATIENCE 1)
endif()

# glimmer_test(name DEPS ...): one GoogleTest executable made of every .cpp of
# the calling folder, linked with the test-support fakes; each test case is
# registered with CTest.
function(glimmer_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} glimmer_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  math(EXPR timeout "600 * ${GLIMMER_TEST_PATIENCE}")
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${ARG_ENV}" TIMEOUT ${timeout})
endfunction()

# glimmer_split_debug(target): after each link the program's debug data moves
# into TARGET.debug beside it (found by debuggers through its debug link), so
# that the program itself stays small whatever the build type. The player is
# copied into every saver, and a saver should be its package plus the bare
# program.
find_program(GLIMMER_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
function(glimmer_split_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${GLIMMER_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${GLIMMER_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
