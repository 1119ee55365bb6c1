# The zip archives read their files through libzip. Its packaged CMake config
# insists on the command-line tools, so it is found through pkg-config.
if(NOT TARGET PkgConfig::LIBZIP)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
target_link_libraries(${name} PRIVATE PkgConfig::LIBZIP)

# Deflated entries are read raw and inflated with libdeflate in one call into
# a buffer of the declared size; its CRC-32 checks them.
if(NOT TARGET PkgConfig::LIBDEFLATE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
endif()
target_link_libraries(${name} PRIVATE PkgConfig::LIBDEFLATE)
