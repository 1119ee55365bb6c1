# Logging writes to the engine console; the host's helper library is opened at
# run time by name, never linked. The Java bridge carries the Android host's
# calls, and the JSON reader parses the host's records.
find_package(nlohmann_json REQUIRED)
target_link_libraries(${name} PUBLIC Engine JavaBridge nlohmann_json::nlohmann_json PRIVATE ${CMAKE_DL_LIBS})
