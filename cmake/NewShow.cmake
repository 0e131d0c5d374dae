# Kelvane --new DIR lays out a new show; the shaders it writes are the
# sample's, compiled into the player from data/shaders/ so that an installed
# player has them too.
if(NOT TARGET Kelvane)
  return()
endif()
file(GLOB new_show_shaders CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/shaders/*.glsl)
set(embedded "// Generated from data/shaders by cmake/NewShow.cmake.\n#include \"NewShow.h\"\n\n")
string(APPEND embedded "const std::vector<std::pair<std::string, std::string>> &kelvane::NewShowShaders()\n{\n")
string(APPEND embedded "    static const std::vector<std::pair<std::string, std::string>> shaders = {\n")
foreach(shader ${new_show_shaders})
  get_filename_component(name ${shader} NAME)
  file(READ ${shader} text)
  string(APPEND embedded "        {\"shaders/${name}\", R\"morv_shader(${text})morv_shader\"},\n")
endforeach()
string(APPEND embedded "    };\n    return shaders;\n}\n")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/NewShowShaders.cpp CONTENT "${embedded}" @ONLY)

find_library(LODEPNG_LIBRARY lodepng REQUIRED)
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
target_sources(Kelvane PRIVATE ${PROJECT_SOURCE_DIR}/demo/player/NewShow.cpp ${PROJECT_SOURCE_DIR}/demo/player/NewShowEffects.cpp
  ${PROJECT_BINARY_DIR}/generated/NewShowShaders.cpp)
# A new show's soundtrack is written with libsndfile.
pkg_check_modules(SNDFILE_NEW_SHOW REQUIRED IMPORTED_TARGET sndfile)
target_include_directories(Kelvane PRIVATE ${PROJECT_SOURCE_DIR}/demo/player ${LODEPNG_INCLUDE_DIR})
target_link_libraries(Kelvane PRIVATE ${LODEPNG_LIBRARY} PkgConfig::SNDFILE_NEW_SHOW)
