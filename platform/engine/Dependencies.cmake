# The template bundle format is JSON; its component fields reach callers as JSON values.
find_package(nlohmann_json REQUIRED)
target_link_libraries(Engine PUBLIC nlohmann_json::nlohmann_json)
# The picture decoder is Debian's single-header stb_image (libstb-dev).
find_path(ENGINE_STB_INCLUDE stb/stb_image.h REQUIRED)
target_include_directories(Engine PRIVATE ${ENGINE_STB_INCLUDE})
# JPEG pictures are read by libjpeg-turbo (libjpeg-dev).
find_package(JPEG REQUIRED)
target_link_libraries(Engine PRIVATE JPEG::JPEG)
