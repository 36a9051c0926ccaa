# Shared build rules: every subsystem folder is one static library made from the sources it holds,
# so adding a file never needs a CMake edit.
#
# Layers. A library sees the headers of its own folder and of the layers below it, nothing else, and
# links only those layers: an upward include is a compile error, an upward call a link error. Where a
# lower layer needs a service from above it declares a small interface that the higher layer
# registers at start-up (README.md, "The map"). Each library gets an include folder of its own in the
# build tree holding links to the folders it may reach.

add_library(kv_common INTERFACE)
target_compile_definitions(kv_common INTERFACE
  QT_NO_KEYWORDS_DISABLED QT_DEPRECATED_WARNINGS QT_USE_QSTRINGBUILDER
  KV_APP_VERSION="${PROJECT_VERSION}")
# Qt's core and GUI value types are every layer's. The other Qt modules are linked by the layers that
# use them (the widgets from uilib up), as each other library is linked by the one layer that uses it
# (CMakeLists.txt, after the layers; check-format.sh refuses its headers anywhere else).
target_link_libraries(kv_common INTERFACE Qt5::Core Qt5::Gui Threads::Threads)
# What the executables may call directly besides the layers: tests, benchmarks and tools decode,
# probe and draw with these to check the layers against them, and see every Qt module the editor has.
add_library(kv_executable_extras INTERFACE)
target_link_libraries(kv_executable_extras INTERFACE
  PkgConfig::FFMPEG PkgConfig::EPOXY PkgConfig::EGL PkgConfig::PULSE PkgConfig::FONTCONFIG
  Qt5::Widgets Qt5::Network Qt5::Svg Qt5::Concurrent Qt5::DBus)

# The executables (the editor, tests, benchmarks, tools) stand above every layer and see the whole tree.
add_library(kv_whole_tree INTERFACE)
target_include_directories(kv_whole_tree INTERFACE ${CMAKE_SOURCE_DIR})

# One precompiled header shared by every library and test. It is named by an include folder, not by
# its path: CMake writes the name into the wrapper every file is compiled with, and a checkout's
# absolute path there would make each clone miss the compiler cache.
target_include_directories(kv_common INTERFACE ${CMAKE_SOURCE_DIR}/cmake/pch)
add_library(kv_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kv_pch PUBLIC kv_common Qt5::Widgets)
target_precompile_headers(kv_pch PRIVATE <pch.h>)
set_target_properties(kv_pch PROPERTIES AUTOMOC OFF)

# The layers below the widgets (KV_CORE_PCH_FOLDERS) get a smaller header without widgets
# (pchcore.h), so that nothing there is compiled with QWidget in sight.
add_library(kv_pch_core STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kv_pch_core PUBLIC kv_common)
target_precompile_headers(kv_pch_core PRIVATE <pchcore.h>)
set_target_properties(kv_pch_core PROPERTIES AUTOMOC OFF)

# The same headers precompiled with the sanitizers' options, for the targets instrumented alone.
if(KV_ASAN AND KV_ASAN_FOLDERS)
  foreach(kind pch pch_core)
    add_library(kv_${kind}_asan STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(kv_${kind}_asan PUBLIC kv_common)
    if(kind STREQUAL "pch")
      target_link_libraries(kv_${kind}_asan PUBLIC Qt5::Widgets)
    endif()
    target_compile_options(kv_${kind}_asan PRIVATE ${KV_ASAN_COMPILE_OPTIONS})
    set_target_properties(kv_${kind}_asan PROPERTIES AUTOMOC OFF)
  endforeach()
  target_precompile_headers(kv_pch_asan PRIVATE <pch.h>)
  target_precompile_headers(kv_pch_core_asan PRIVATE <pchcore.h>)
endif()

# Shares a precompiled header: the whole one, or with `core` as third argument the one without
# widgets; a target instrumented alone (KV_ASAN_FOLDERS) gets the sanitizers' options and the header
# precompiled with them.
function(kv_use_pch target instrumented)
  set(kind pch)
  if(ARGC GREATER 2 AND ARGV2 STREQUAL "core")
    set(kind pch_core)
  endif()
  if(instrumented AND KV_ASAN AND KV_ASAN_FOLDERS)
    target_compile_options(${target} PRIVATE ${KV_ASAN_COMPILE_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM kv_${kind}_asan)
  else()
    target_precompile_headers(${target} REUSE_FROM kv_${kind})
  endif()
endfunction()

# With KV_UNITY_BUILD, compiles a target's sources in batches of `batch` files (0 leaves it alone).
# The batches are written when the target's folder has been read to its end, so that sources and
# source properties set after the target (SKIP_UNITY_BUILD_INCLUSION, a file's own definitions)
# still count.
function(kv_unity_build target batch)
  if(KV_UNITY_BUILD AND batch GREATER 0)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kv_write_unity_batches [[${target}]] [[${batch}]])")
    # A class in an anonymous namespace is fine in its own file; included into a batch, GCC takes the
    # file for a header and warns of each class that holds or derives from one.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Our own batch files instead of CMake's UNITY_BUILD: CMake's include each source by its absolute
# path, so a checkout in another folder hashes every batch differently and misses the compiler cache.
# These include each source by its path relative to the batch, which is the same in every clone
# (the build folder sits at the same place in each). A file is written only when its text changes,
# so configuring again rebuilds nothing. Left out, as CMake's unity build leaves them out: files
# marked SKIP_UNITY_BUILD_INCLUSION and files with compile settings of their own.
function(kv_write_unity_batches target batch)
  get_target_property(sources ${target} SOURCES)
  set(groups "")
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${source_dir}/${source})
    endif()
    set(apart OFF)
    foreach(flag SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
      get_source_file_property(value ${source} ${flag})
      if(value)
        set(apart ON)
      endif()
    endforeach()
    foreach(setting COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${setting})
      if(NOT value STREQUAL "NOTFOUND" AND NOT value STREQUAL "")
        set(apart ON)
      endif()
    endforeach()
    if(NOT apart)
      list(APPEND batched ${source})
      # A file only shares a batch with files of its own group (KV_UNITY_GROUP, none by default).
      get_source_file_property(group ${source} KV_UNITY_GROUP)
      if(NOT group)
        set(group default)
      endif()
      if(NOT group IN_LIST groups)
        list(APPEND groups ${group})
      endif()
      list(APPEND group_${group} ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  set(folder ${CMAKE_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${folder})
  set(batch_files "")
  set(index 0)
  foreach(group IN LISTS groups)
    set(rest ${group_${group}})
    list(LENGTH rest left)
    if(left LESS 2)
      # Alone in its group: it compiles as it is.
      list(REMOVE_ITEM batched ${rest})
      continue()
    endif()
    while(rest)
      list(SUBLIST rest 0 ${batch} members)
      list(LENGTH rest left)
      if(left GREATER batch)
        list(SUBLIST rest ${batch} -1 rest)
      else()
        set(rest "")
      endif()
      set(text "// A batch of ${target}'s sources, written by kv_write_unity_batches (cmake/KvSubsystems.cmake).\n")
      foreach(member IN LISTS members)
        file(RELATIVE_PATH relative ${folder} ${member})
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(batch_file ${folder}/batch_${index}.cpp)
      file(WRITE ${batch_file}.new "${text}")
      file(COPY_FILE ${batch_file}.new ${batch_file} ONLY_IF_DIFFERENT)
      file(REMOVE ${batch_file}.new)
      list(APPEND batch_files ${batch_file})
      math(EXPR index "${index} + 1")
    endwhile()
  endforeach()
  # Batches of an earlier configuration with more files.
  file(GLOB stale ${folder}/batch_*.cpp)
  if(batch_files)
    list(REMOVE_ITEM stale ${batch_files})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()
  if(NOT batch_files)
    return()
  endif()
  set_source_files_properties(${batch_files} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${batch_files})
  # The batched sources stay in the target (moc still reads them) but compile only inside a batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

set(KV_SUBSYSTEM_LIBS "" CACHE INTERNAL "")

# kv_add_layers(<layer> [<layer> ...]) with each layer a "|"-joined list of sibling folders, lowest
# first: platform/base "platform/gpu|platform/audio|platform/desktop" uilib ... Siblings may not reach
# each other; every folder may reach every folder of the layers below its own.
function(kv_add_layers)
  set(below_folders "")
  set(below_libs "")
  foreach(layer IN LISTS ARGN)
    string(REPLACE "|" ";" folders "${layer}")
    set(layer_libs "")
    foreach(folder IN LISTS folders)
      kv_add_subsystem(${folder} "${below_folders}" "${below_libs}" lib)
      if(lib)
        list(APPEND layer_libs ${lib})
      endif()
    endforeach()
    list(APPEND below_folders ${folders})
    list(APPEND below_libs ${layer_libs})
  endforeach()
endfunction()

function(kv_add_subsystem folder reachable_folders below_libs out_lib)
  set(${out_lib} "" PARENT_SCOPE)
  # A folder listed in KV_GROUPED_FOLDERS keeps its classes in subfolders by what they do (engine/audio,
  # engine/export ...) and stays one library: its root owns services of every group and lends its
  # pool and capabilities to all of them, so the groups cannot be layered apart.
  if(folder IN_LIST KV_GROUPED_FOLDERS)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    return()
  endif()
  string(REPLACE "/" "_" name "kv_${folder}")

  # The include folder: one link per reachable folder, named as the tree names it ("platform/gpu").
  set(include_root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${include_root})
  foreach(reachable IN LISTS reachable_folders folder)
    get_filename_component(parent ${include_root}/${reachable} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${reachable} ${include_root}/${reachable} SYMBOLIC)
  endforeach()

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PRIVATE ${include_root})
  # The folders it may reach, for the test program of its layer (tests/CMakeLists.txt).
  set_property(TARGET ${name} PROPERTY KV_REACHABLE_FOLDERS ${reachable_folders} ${folder})
  target_link_libraries(${name} PUBLIC kv_common ${below_libs})
  set(instrumented OFF)
  if(folder IN_LIST KV_ASAN_FOLDERS)
    set(instrumented ON)
  endif()
  set(pch_kind "")
  if(folder IN_LIST KV_CORE_PCH_FOLDERS)
    set(pch_kind core)
  endif()
  kv_use_pch(${name} ${instrumented} ${pch_kind})
  kv_unity_build(${name} ${KV_UNITY_LIBRARY_BATCH})
  set(KV_SUBSYSTEM_LIBS ${KV_SUBSYSTEM_LIBS} ${name} CACHE INTERNAL "")
  set(${out_lib} ${name} PARENT_SCOPE)
endfunction()

# Links every subsystem library, the resources and the shared dependencies into an executable.
function(kv_link_everything target)
  # The resource archive is linked whole: nothing refers to its objects, whose static initialisers
  # register the resources.
  target_link_libraries(${target} PRIVATE kv_common kv_whole_tree kv_executable_extras
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,kv_resources>" ${KV_SUBSYSTEM_LIBS})
endfunction()

# Links one subsystem library with the layers below it (which it brings along), the resources and
# the shared dependencies: for programs that need only the lower layers, so that building them does
# not compile the layers above. The program still sees the whole tree's headers.
function(kv_link_up_to target top_library)
  kv_link_below(${target} ${top_library})
  target_link_libraries(${target} PRIVATE kv_whole_tree)
endfunction()

# As kv_link_up_to, without the whole tree's headers: the caller gives the program an include folder
# of its own.
function(kv_link_below target top_library)
  target_link_libraries(${target} PRIVATE kv_common kv_executable_extras
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,kv_resources>" ${top_library})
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
