# Build helpers shared by the folders.

# Gives `target` the include root of the folder whose CMakeLists.txt calls it,
# with `scope` PUBLIC, PRIVATE or INTERFACE. The root is a folder of the build
# tree that holds only a link named after the source folder, so that sources
# keep spelling "<folder>/x.h" while a target sees no headers but its own
# folder's and those of the targets it links: the repository root is never an
# include directory.
function(vesk_folder_headers target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  # Made again at each configuration, so that it follows a moved source tree.
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  # A build-tree path, never part of the exported package.
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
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
  install(TARGETS ${target} EXPORT veskTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    RUNTIME DESTINATION bin COMPONENT dev)
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\")
    endif()" COMPONENT dev)
  endif()
endfunction()

# In Release builds, optimises `target` across files: the reader's virtual
# byte source and the tree's small accessors inline into the parse. Archives
# keep plain object code beside the optimiser's, so that a consumer links
# them with or without such optimisation.
function(vesk_optimise_across_files target)
  if(NOT VESK_IPO)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
endfunction()
