# Logging writes to the engine console; the host's helper library is opened at
# run time by name, never linked.
target_link_libraries(${name} PUBLIC Engine PRIVATE ${CMAKE_DL_LIBS})
