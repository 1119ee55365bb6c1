# The single-precision shapes are built on the engine's float vectors, and the
# box outline is drawn with the engine's line strip.
target_link_libraries(${name} PUBLIC Engine)
