# Shared build rules: every subsystem folder is one static library made from the sources it holds,
# so adding a file never needs a CMake edit. The libraries call each other both ways at a few seams,
# so executables link them as one group.

add_library(kv_common INTERFACE)
target_include_directories(kv_common INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(kv_common INTERFACE
  QT_NO_KEYWORDS_DISABLED QT_DEPRECATED_WARNINGS QT_USE_QSTRINGBUILDER
  KV_APP_VERSION="${PROJECT_VERSION}")
target_link_libraries(kv_common INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Svg Qt5::Concurrent Qt5::DBus
  PkgConfig::FFMPEG PkgConfig::EPOXY PkgConfig::EGL PkgConfig::PULSE Threads::Threads)

# One precompiled header shared by every library and test.
add_library(kv_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kv_pch PUBLIC kv_common)
target_precompile_headers(kv_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
set_target_properties(kv_pch PROPERTIES AUTOMOC OFF)

set(KV_SUBSYSTEM_LIBS "" CACHE INTERNAL "")

function(kv_add_subsystem folder)
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  string(REPLACE "/" "_" name "kv_${folder}")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC kv_common)
  target_precompile_headers(${name} REUSE_FROM kv_pch)
  set(KV_SUBSYSTEM_LIBS ${KV_SUBSYSTEM_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# Links every subsystem library (as one group, they call each other), the resources and the
# shared dependencies into an executable.
function(kv_link_everything target)
  # The resource archive is linked whole: nothing refers to its objects, whose static initialisers
  # register the resources.
  target_link_libraries(${target} PRIVATE kv_common "$<LINK_LIBRARY:WHOLE_ARCHIVE,kv_resources>"
    -Wl,--start-group ${KV_SUBSYSTEM_LIBS} -Wl,--end-group)
  foreach(lib IN LISTS KV_SUBSYSTEM_LIBS)
    add_dependencies(${target} ${lib})
  endforeach()
endfunction()

# resources/ becomes one Qt resource file. Paths keep their folder (":/builtin/x.json"), except the
# shaders, which are addressed by id at the root (":/<id>.shader"). The list is rebuilt whenever a
# file is added or removed.
function(kv_add_resources)
  set(root ${CMAKE_SOURCE_DIR}/resources)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(FILTER files EXCLUDE REGEX "(^|/)\\.")
  list(FILTER files EXCLUDE REGEX "(^|/)(README|LICENSE|OFL)[^/]*$")
  list(SORT files)
  set(body "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
  foreach(f IN LISTS files)
    set(alias ${f})
    if(f MATCHES "^shaders/(.*)$")
      set(alias ${CMAKE_MATCH_1})
    endif()
    string(APPEND body "  <file alias=\"${alias}\">${root}/${f}</file>\n")
  endforeach()
  string(APPEND body "</qresource>\n</RCC>\n")
  set(qrc ${CMAKE_BINARY_DIR}/kv_resources.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT "${body}")
  set(CMAKE_AUTORCC OFF)
  set(rcc_objects "")
  if(files)
    qt5_add_big_resources(rcc_objects ${qrc})
    # rcc's second pass embeds the files' contents but depends only on the first pass's object,
    # which does not change when a file does: make it depend on the files themselves.
    list(TRANSFORM files PREPEND ${root}/ OUTPUT_VARIABLE resource_paths)
    add_custom_command(OUTPUT ${rcc_objects} APPEND DEPENDS ${resource_paths})
  endif()
  # A static library, not an object library: the object that rcc's second pass writes is an external
  # object, which object libraries do not pass on, and a custom command's output gets a build rule
  # only when a target of this directory lists it as its own source.
  add_library(kv_resources STATIC ${CMAKE_SOURCE_DIR}/cmake/resources_anchor.cpp ${rcc_objects})
  target_link_libraries(kv_resources PUBLIC Qt5::Core)
  set_target_properties(kv_resources PROPERTIES AUTOMOC OFF)
endfunction()
