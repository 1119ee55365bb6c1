# add_project_jar(<target> OUTPUT_NAME <name> SOURCES <file.java>...)
# A jar of the project's own Java classes, in ${PROJECT_BINARY_DIR}/java,
# compiled for Java 17 with every lint warning an error. The jar's path is
# the target's JAR_FILE property.
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

function(add_project_jar target)
  cmake_parse_arguments(J "" "OUTPUT_NAME" "SOURCES" ${ARGN})
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -Xlint:all -Werror)
  add_jar(${target} SOURCES ${J_SOURCES} OUTPUT_NAME ${J_OUTPUT_NAME} OUTPUT_DIR ${PROJECT_BINARY_DIR}/java)
endfunction()
