find_package(GTest REQUIRED)
include(GoogleTest)

# add_system_test(name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# Label "jvm" marks tests that start a Java VM: the sanitizer builds skip them.
# Label "threads" marks tests that the ThreadSanitizer build runs.
function(add_system_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
