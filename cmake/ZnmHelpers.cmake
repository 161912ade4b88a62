# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in
# alphabetical order, or DIR itself when it has one.
function(znm_add_subdirs_if_present dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# znm_add_gtest(NAME n SOURCES s... LIBS l... LABELS label...
#               [ENVIRONMENT k=v...] [FIXTURES fixture...] [TIMEOUT secs])
# One GoogleTest program; each of its tests becomes a CTest test carrying
# the labels. Tests run from the build tree with Qt's offscreen platform.
function(znm_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    ZNM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZNM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 takes a
  # thread-local block that happens to start 16 bytes into a page for one
  # with an old glibc header, reads a bogus range from it and the leak
  # checker's tracer dies at exit, after a test that passed.
  set(env QT_QPA_PLATFORM=offscreen
          ZNM_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp
          LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
          ${T_ENVIRONMENT})
  # The properties are set by a file that CTest includes after the
  # discovered tests: gtest_discover_tests(PROPERTIES) flattens list values,
  # so a second label or environment entry would be read as a property name.
  string(CONCAT props "if(DEFINED ${T_NAME}_TESTS)\n"
                      "set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
                      "  LABELS [==[${T_LABELS}]==]\n"
                      "  ENVIRONMENT [==[${env}]==]\n"
                      "  TIMEOUT ${T_TIMEOUT}")
  if(T_FIXTURES)
    string(APPEND props "\n  FIXTURES_REQUIRED [==[${T_FIXTURES}]==]")
  endif()
  string(APPEND props ")\nendif()\n")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} TEST_LIST ${T_NAME}_TESTS)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${props_file} "${props}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()
