# shell: the engine's console and environment, the Java bridge for the
# Android host, and the JSON reader for the host's records.
find_package(nlohmann_json REQUIRED)
target_link_libraries(${name} PUBLIC Engine JavaBridge nlohmann_json::nlohmann_json)
