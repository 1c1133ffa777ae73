# The layering of src/: each folder is compiled on its own, seeing only its own headers and those of
# the folders it declares, so an include that reaches up, sideways, or through a declared folder into
# the folders that one calls fails to build, with an error that names the rule. Each folder's README
# names the same folders under "May call".
#
# talven_layer(NAME [CALLS folder...] [LINK library...])
#   NAME is a folder under src/ (display/surface and the folders of platform/ and host/ are folders of
#   their own, apart from the folder above them); its sources are the .cpp files directly in it, if any
#   (a folder of headers alone builds nothing). Its object library is talven_NAME with "/" made "_",
#   listed in TALVEN_LAYER_TARGETS. CALLS are all the folders it may include: a folder whose headers
#   include another folder's makes that one a folder of its callers too, so each caller declares it.
#   A folder must be declared after every folder it calls, so a cycle cannot be declared at all: the
#   call of a folder not yet declared is refused when configuring. LINK names outside libraries whose
#   headers it uses.
#
# talven_layers_complete(), after the last folder, checks that every folder with sources is declared
# and makes the views. A folder's view is a directory under the build tree, the only include directory
# of its sources, with every declared folder at its usual path ("display/surface/surface.h"): the
# headers of the folders it may include are links to them; every other header is a stub whose #error
# says which rule it breaks.

set(TALVEN_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
# The embedded fonts' header is made before any folder is compiled (cmake/Fonts.cmake).
add_custom_target(talven_fonts DEPENDS ${TALVEN_FONT_SOURCES})
set(TALVEN_LAYERS "")
set(TALVEN_LAYER_TARGETS "")

function(talven_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "CALLS;LINK")
  foreach(callee ${layer_CALLS})
    if(NOT callee IN_LIST TALVEN_LAYERS)
      message(FATAL_ERROR "src/${name} calls src/${callee}, which is not declared below it: a cycle, or a "
                          "folder declared out of order in cmake/Layers.cmake")
    endif()
  endforeach()
  set(visible ${name} ${layer_CALLS})
  list(REMOVE_DUPLICATES visible)
  set(TALVEN_LAYER_VISIBLE_${name} ${visible} PARENT_SCOPE)
  set(TALVEN_LAYERS ${TALVEN_LAYERS} ${name} PARENT_SCOPE)

  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  # A folder of headers alone (platform/time) is a layer for what it may include, with nothing to build.
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target_suffix ${name})
  set(target talven_${target_suffix})
  set(TALVEN_LAYER_TARGETS ${TALVEN_LAYER_TARGETS} ${target} PARENT_SCOPE)
  add_library(${target} OBJECT ${sources})
  # One translation unit per folder: the headers are parsed once, not once per file, which halves a
  # first build. Names private to a file must therefore differ within its folder.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_include_directories(${target} PRIVATE ${TALVEN_LAYER_ROOT}/${target_suffix} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${target} PRIVATE ${TALVEN_WARNINGS})
  target_compile_definitions(${target} PRIVATE TALVEN_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${target} PRIVATE PNG::PNG PkgConfig::SNDFILE Threads::Threads ${layer_LINK})
  add_dependencies(${target} talven_fonts)
endfunction()

# Every folder of src/ with sources is a layer: a folder left out would drop out of the build unseen.
# Then each folder's view, made afresh: a stub is only ever read by a compile that fails, and a link
# stands for its header, so neither remaking them nor their times rebuild anything.
function(talven_layers_complete)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*.cpp)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT folder IN_LIST TALVEN_LAYERS)
      message(FATAL_ERROR "src/${folder} has sources but is no layer: declare it in CMakeLists.txt")
    endif()
  endforeach()
  foreach(folder ${TALVEN_LAYERS})
    file(GLOB headers_${folder} CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  endforeach()
  foreach(name ${TALVEN_LAYERS})
    string(REPLACE "/" "_" target_suffix ${name})
    set(view ${TALVEN_LAYER_ROOT}/${target_suffix})
    file(REMOVE_RECURSE ${view})
    foreach(folder ${TALVEN_LAYERS})
      file(MAKE_DIRECTORY ${view}/${folder})
      if(folder IN_LIST TALVEN_LAYER_VISIBLE_${name})
        foreach(header ${headers_${folder}})
          file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${view}/${header} SYMBOLIC)
        endforeach()
      else()
        foreach(header ${headers_${folder}})
          file(WRITE ${view}/${header} "#error \"src/${name} may not include ${folder}: not among the folders it calls, see cmake/Layers.cmake\"\n")
        endforeach()
      endif()
    endforeach()
  endforeach()
endfunction()
