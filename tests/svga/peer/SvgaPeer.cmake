# svga_peer: protoc-generated reference classes of the SVGA schema, for the
# differential tests and the benchmark to measure ours against. Included from
# each folder that needs it; the first one defines the target.
if(NOT TARGET svga_peer)
  find_package(Protobuf REQUIRED)
  set(_peer_source ${CMAKE_CURRENT_LIST_DIR})
  set(_peer_out ${CMAKE_BINARY_DIR}/svga_peer)
  set(_peer_generated
    ${_peer_out}/movie_peer.pb.cc ${_peer_out}/movie_peer.pb.h
    ${_peer_out}/movie_wire.pb.cc ${_peer_out}/movie_wire.pb.h)
  add_custom_command(
    OUTPUT ${_peer_generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_peer_out}
    COMMAND ${Protobuf_PROTOC_EXECUTABLE} --cpp_out=${_peer_out} -I ${_peer_source}
            ${_peer_source}/movie_peer.proto ${_peer_source}/movie_wire.proto
    DEPENDS ${_peer_source}/movie_peer.proto ${_peer_source}/movie_wire.proto
    COMMENT "Generating the SVGA test peer")
  add_library(svga_peer STATIC ${_peer_generated})
  target_include_directories(svga_peer SYSTEM PUBLIC ${_peer_out})
  if(TARGET protobuf::libprotobuf)
    target_link_libraries(svga_peer PUBLIC protobuf::libprotobuf)
  else()
    target_link_libraries(svga_peer PUBLIC ${Protobuf_LIBRARIES})
    target_include_directories(svga_peer SYSTEM PUBLIC ${Protobuf_INCLUDE_DIRS})
  endif()
endif()
