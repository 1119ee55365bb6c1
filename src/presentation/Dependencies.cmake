# The camera stack and the scene behaviours are components of the engine.
target_link_libraries(${name} PUBLIC Engine)
