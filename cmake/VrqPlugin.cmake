# vrq_add_plugin(<target> NAME <file name> [FOLDER <dir>] SOURCES ... [LIBS ...])
# Builds one plug-in: a shared library named exactly as the deliverable, built against the host's
# API only (its symbols come from the program that loads the plug-in). Code shared between plug-ins comes in as static libraries (LIBS), compiled into
# each plug-in, so no plug-in ever links against another.
function(vrq_add_plugin target)
  cmake_parse_arguments(P "" "NAME;FOLDER" "SOURCES;LIBS" ${ARGN})
  if(NOT P_FOLDER)
    set(P_FOLDER ${VRQ_PLUGINS_DIR})
  endif()
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE pmhost_api ${P_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME "${P_NAME}"
    LIBRARY_OUTPUT_DIRECTORY ${P_FOLDER})
  # Only GetPlugIn leaves the plug-in: static archives linked in must not re-export their
  # symbols, and neither may template code the plug-in instantiates.
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL
                      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin-exports.map)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin-exports.map)
endfunction()

# vrq_add_subsystem(<library> [INCLUDES dir...] [LIBS lib...]): a subsystem folder as a static
# library of all its *.cpp files, compiled into each plug-in that links it. Nothing is made while
# the folder has no sources yet.
function(vrq_add_subsystem lib)
  cmake_parse_arguments(S "" "" "INCLUDES;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${S_INCLUDES})
  target_link_libraries(${lib} PUBLIC pmhost_api ${S_LIBS})
endfunction()

# vrq_link_host(<program>): the host stand-in compiled into a program (the host application, a
# test, a bench, a fuzz target), with the host's API exported from the program to the plug-ins it
# loads.
function(vrq_link_host target)
  target_link_libraries(${target} PRIVATE pmhost)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()
