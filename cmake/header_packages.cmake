# Header-only Debian packages, each as an interface library named vagrel_<package>.
#
# Natively they are included from the system as usual. The cross build gets an include directory
# of its own for each, holding copies of only the headers it uses, made at configure time: the
# build machine's /usr/include also holds glibc's headers, which the Windows compiler must never
# find. configure_file makes a changed system header configure the build again.

# vagrel_copy_headers(<target> <directory> <header>...): <target> includes copies of the headers,
# given relative to <directory>, from a directory of the build tree.
function(vagrel_copy_headers target directory)
  set(copy ${CMAKE_BINARY_DIR}/header_packages/${target})
  foreach(header IN LISTS ARGN)
    configure_file(${directory}/${header} ${copy}/${header} COPYONLY)
  endforeach()
  # Imported, so that its headers are system headers and our warnings stay on our code.
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${copy})
endfunction()

# fast_float: correctly rounded decimal text to double, without locale, allocation or exceptions.
find_package(FastFloat 3.9 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
if(CMAKE_CROSSCOMPILING)
  get_target_property(fast_float_directory FastFloat::fast_float INTERFACE_INCLUDE_DIRECTORIES)
  file(GLOB fast_float_headers RELATIVE ${fast_float_directory} ${fast_float_directory}/fast_float/*.h)
  vagrel_copy_headers(vagrel_fast_float ${fast_float_directory} ${fast_float_headers})
else()
  add_library(vagrel_fast_float ALIAS FastFloat::fast_float)
endif()

# stb: PNG files for the reference host and, in its tests, the decoder that reads them back.
# Only the Windows programs use them.
if(WIN32)
  find_path(VAGREL_STB_DIRECTORY stb_image_write.h PATHS /usr/include/stb
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  vagrel_copy_headers(vagrel_stb_image_write ${VAGREL_STB_DIRECTORY} stb_image_write.h)
  vagrel_copy_headers(vagrel_stb_image ${VAGREL_STB_DIRECTORY} stb_image.h)
endif()
