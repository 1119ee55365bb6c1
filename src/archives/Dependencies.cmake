# The zip archives read their files through libzip. Its packaged CMake config
# insists on the command-line tools, so it is found through pkg-config.
if(NOT TARGET PkgConfig::LIBZIP)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
target_link_libraries(${name} PRIVATE PkgConfig::LIBZIP)
