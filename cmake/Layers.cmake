# The layering of src/: each folder is compiled on its own, seeing only its own headers and those of
# the folders below it, so an include that reaches up (or sideways into a folder not listed) fails to
# build. Each folder's README names the same folders under "May call".
#
# talven_layer(NAME [CALLS folder...] [LINK library...])
#   NAME is a folder under src/ (display/surface and the folders of platform/ are folders of their own,
#   apart from the folder above them); its sources are the .cpp files directly in it. CALLS are
#   the folders it may include; what they may include comes with them, since their headers include it.
#   A folder must be declared after every folder it calls, so a cycle cannot be declared at all: the
#   call of a folder not yet declared is refused when configuring. LINK names outside libraries whose
#   headers it uses.
#
# A folder's view is a directory under the build tree holding links to the source folders it may see,
# at their usual paths ("display/surface/surface.h"); it is the only include directory of its sources.

set(TALVEN_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
# The embedded fonts' header is made before any folder is compiled (cmake/Fonts.cmake).
add_custom_target(talven_fonts DEPENDS ${TALVEN_FONT_SOURCES})
set(TALVEN_LAYERS "")

function(talven_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "CALLS;LINK")
  foreach(callee ${layer_CALLS})
    if(NOT callee IN_LIST TALVEN_LAYERS)
      message(FATAL_ERROR "src/${name} calls src/${callee}, which is not declared below it: a cycle, or a "
                          "folder declared out of order in cmake/Layers.cmake")
    endif()
  endforeach()
  # Everything the folders it calls may see, it sees too.
  set(visible ${name})
  foreach(callee ${layer_CALLS})
    list(APPEND visible ${TALVEN_LAYER_VISIBLE_${callee}})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  list(SORT visible)
  set(TALVEN_LAYER_VISIBLE_${name} ${visible} PARENT_SCOPE)
  set(TALVEN_LAYERS ${TALVEN_LAYERS} ${name} PARENT_SCOPE)

  string(REPLACE "/" "_" target_suffix ${name})
  set(view ${TALVEN_LAYER_ROOT}/${target_suffix})
  file(REMOVE_RECURSE ${view})
  foreach(folder ${visible})
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A folder whose parent is visible too is reached through the parent's link.
    get_filename_component(folder_parent ${folder} DIRECTORY)
    if(folder_parent AND folder_parent IN_LIST visible)
      continue()
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(target talven_${target_suffix})
  add_library(${target} OBJECT ${sources})
  # One translation unit per folder: the headers are parsed once, not once per file, which halves a
  # first build. Names private to a file must therefore differ within its folder.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_include_directories(${target} PRIVATE ${view} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${target} PRIVATE ${TALVEN_WARNINGS})
  target_compile_definitions(${target} PRIVATE TALVEN_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${target} PRIVATE PNG::PNG PkgConfig::SNDFILE Threads::Threads ${layer_LINK})
  add_dependencies(${target} talven_fonts)
endfunction()

# Every folder of src/ with sources is a layer: a folder left out would drop out of the build unseen.
function(talven_layers_complete)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*.cpp)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT folder IN_LIST TALVEN_LAYERS)
      message(FATAL_ERROR "src/${folder} has sources but is no layer: declare it in CMakeLists.txt")
    endif()
  endforeach()
endfunction()
