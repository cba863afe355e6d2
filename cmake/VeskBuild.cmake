# Build helpers shared by the folders.

# Gives `target` the include root of the folder whose CMakeLists.txt calls it,
# with `scope` PUBLIC, PRIVATE or INTERFACE. The root is a folder of the build
# tree that holds only a link named after the source folder, so that sources
# keep spelling "<folder>/x.h" while a target sees no headers but its own
# folder's and those of the targets it links: the repository root is never an
# include directory. The folders of the installed libraries (VESK_LIBRARY_FOLDERS)
# are spelt "vesk/<folder>/x.h", as they are once installed, so that they
# never clash with a consumer's own folders of those names.
#
# With WITHOUT_DETAIL the folder's own internals, its detail/ subfolder, stay
# out of that root: the name of the source folder is then a folder of links,
# one to each header and subfolder but detail/. The folder's targets that
# need detail/ take it from vesk_detail_headers.
function(vesk_folder_headers target scope)
  cmake_parse_arguments(PARSE_ARGV 2 arg "WITHOUT_DETAIL" "" "")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  vesk_spelling(${folder} spelling)
  set(shown ${root}/${spelling})
  # The spelling without vesk/ that an earlier configuration made goes, so
  # that no source still spelling it builds.
  if(NOT spelling STREQUAL folder)
    if(IS_SYMLINK ${root}/${folder})
      file(REMOVE ${root}/${folder})
    elseif(IS_DIRECTORY ${root}/${folder})
      file(REMOVE_RECURSE ${root}/${folder})
    endif()
  endif()
  # Made again at each configuration, so that it follows a moved source tree.
  get_filename_component(parent ${shown} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(arg_WITHOUT_DETAIL)
    vesk_link_all_but_detail(${CMAKE_CURRENT_SOURCE_DIR} ${shown})
  else()
    # A folder of links an earlier configuration WITHOUT_DETAIL left; the
    # removal follows none of them.
    if(IS_DIRECTORY ${shown} AND NOT IS_SYMLINK ${shown})
      file(REMOVE_RECURSE ${shown})
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${shown} SYMBOLIC)
  endif()
  # A build-tree path, never part of the exported package.
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# How the headers of the source folder `folder` are spelt in #include, into
# `out`: "vesk/<folder>" for an installed library's, else "<folder>".
function(vesk_spelling folder out)
  string(REGEX REPLACE "/.*" "" top ${folder})
  if(top IN_LIST VESK_LIBRARY_FOLDERS)
    set(${out} vesk/${folder} PARENT_SCOPE)
  else()
    set(${out} ${folder} PARENT_SCOPE)
  endif()
endfunction()

# Makes `links` a folder of links to the headers and subfolders of the
# folder `source`, all but its detail/.
function(vesk_link_all_but_detail source links)
  # The link of the whole folder, as an earlier configuration may have left
  # it, goes first: the links below are made in a folder of the build tree,
  # never through that link in the source folder.
  if(IS_SYMLINK ${links})
    file(REMOVE ${links})
  endif()
  if(IS_SYMLINK ${links})
    message(FATAL_ERROR "${links} is a link that cannot be removed")
  endif()
  file(MAKE_DIRECTORY ${links})
  # Links to what an earlier configuration found go too.
  file(GLOB old LIST_DIRECTORIES true ${links}/*)
  foreach(link ${old})
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
  endforeach()
  # A header added or removed makes the build configure again.
  file(GLOB entries LIST_DIRECTORIES false CONFIGURE_DEPENDS ${source}/*.h)
  file(GLOB children LIST_DIRECTORIES true ${source}/*)
  foreach(child ${children})
    get_filename_component(name ${child} NAME)
    if(IS_DIRECTORY ${child} AND NOT name STREQUAL "detail")
      list(APPEND entries ${child})
    endif()
  endforeach()
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    file(CREATE_LINK ${entry} ${links}/${name} SYMBOLIC)
  endforeach()
endfunction()

# Gives `target` privately the detail/ subfolder of `folder` (a path from the
# repository root; the folder whose CMakeLists.txt calls it when none), spelt
# "<spelling>/detail/x.h", through a root of the build tree that holds that
# subfolder alone. The targets that link `target` do not see it.
function(vesk_detail_headers target)
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  vesk_spelling(${folder} spelling)
  set(root ${PROJECT_BINARY_DIR}/include-detail/${folder})
  if(NOT spelling STREQUAL folder AND IS_DIRECTORY ${root}/${folder} AND NOT IS_SYMLINK ${root}/${folder})
    # The spelling without vesk/ of an earlier configuration: a folder that
    # holds one link.
    file(REMOVE_RECURSE ${root}/${folder})
  endif()
  file(MAKE_DIRECTORY ${root}/${spelling})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/detail ${root}/${spelling}/detail SYMBOLIC)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# Copies the window layer's fontconfig file beside the program `target` after
# each link: the program looks for it in its own folder before <bin>/../share/vesk.
function(vesk_copy_fonts_conf target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/platform/vesk-fonts.conf
            $<TARGET_FILE_DIR:${target}>/vesk-fonts.conf
    VERBATIM)
endfunction()

# Installs the static library `target` into the dev component, exported with
# the CMake package. A stripped install (cmake --install --strip, the Debian
# package) strips the archive's debugging sections too, as it does the
# programs.
function(vesk_install_archive target)
  # What is installed names no folder of the build machine: __FILE__ and the
  # debug information name the sources from the project's root.
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_BINARY_DIR}/= -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  install(TARGETS ${target} EXPORT veskTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    RUNTIME DESTINATION bin COMPONENT dev)
  # An archive optimised across files also holds GCC's intermediate code,
  # which only the same GCC reads and which names the build's folders: the
  # installed copy keeps the plain object code alone.
  if(CMAKE_OBJCOPY)
    install(CODE "if(\"$<BOOL:$<TARGET_PROPERTY:${target},INTERPROCEDURAL_OPTIMIZATION>>\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.gnu.lto_* --remove-section=.gnu.debuglto_*
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT dev)
  endif()
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\")
    endif()" COMPONENT dev)
  endif()
endfunction()

# In Release builds, optimises `target` across files: the reader's virtual
# byte source and the tree's small accessors inline into the parse. GCC's
# archives keep plain object code beside the optimiser's (fat objects), which
# is all that is installed of them; Clang's would hold bitcode alone, which
# no other toolchain links, so Clang optimises the programs only.
function(vesk_optimise_across_files target)
  if(NOT VESK_IPO)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      return()
    endif()
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
endfunction()
