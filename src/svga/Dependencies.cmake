# The SVGA messages lean on libprotobuf for the wire primitives, the
# unknown-field store, descriptors and the JSON text form.
find_package(Protobuf QUIET)
if(Protobuf_FOUND AND TARGET protobuf::libprotobuf)
  target_link_libraries(${name} PUBLIC protobuf::libprotobuf)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELMORA_PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
  target_link_libraries(${name} PUBLIC PkgConfig::VELMORA_PROTOBUF)
endif()

# The message classes call one another's sizing and writing a great deal; let
# the compiler bind those calls inside the library instead of through the PLT.
target_compile_options(${name} PRIVATE -fno-semantic-interposition)

# ---- the player (SvgaPlayer, ShaderPropertyController) ----
# Files are zlib streams: the player inflates them with zlib. Its classes are
# components of the engine's scene.
find_package(ZLIB REQUIRED)
target_link_libraries(${name} PRIVATE ZLIB::ZLIB)
target_link_libraries(${name} PUBLIC Engine)
# A file is inflated in one call with libdeflate, which needs no stored size.
if(NOT TARGET PkgConfig::LIBDEFLATE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
endif()
target_link_libraries(${name} PRIVATE PkgConfig::LIBDEFLATE)
