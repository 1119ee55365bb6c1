find_package(GTest REQUIRED)
include(GoogleTest)

# add_system_test(name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# Label "jvm" marks tests that start a Java VM: the sanitizer builds skip them.
# Label "threads" marks tests that the ThreadSanitizer build runs.
function(add_system_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  # A parameterised test is named by its suite's name generator alone, not
  # also by its printed parameter.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
