# The second toolchain for the 32-bit Windows build: Debian's clang and lld over the same
# mingw-w64 headers, libraries and Wine launcher as the first (mingw-i686.cmake). The resources
# stay binutils' windres's: llvm-rc 14 does not take the class ordinals the dialog template is
# written with.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})

# clang 14 does not take Debian's folder of the target's GCC (12-posix) for one, and falls back
# on the build machine's /usr/include: the mingw-w64 folder is the system root, and the GCC
# folder gives libstdc++'s headers, the libraries libgcc and libstdc++, and the start-up objects
# that register the unwind tables for libgcc's exceptions (mingw-w64's own are empty, and a
# program linked with them ends at its first throw).
set(CMAKE_SYSROOT /usr/${TOOLCHAIN_PREFIX})
file(GLOB gcc_directories LIST_DIRECTORIES true /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-posix)
list(GET gcc_directories -1 gcc_directory)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${gcc_directory}/include/c++
    ${gcc_directory}/include/c++/${TOOLCHAIN_PREFIX} ${gcc_directory}/include/c++/backward)

# lld marks what it links for Windows 6.0 (Vista) unless told otherwise, and an XP loader refuses
# that: 5.1 for the system and the subsystem keeps the DLL, and the tests, loadable on XP.
set(link_options -fuse-ld=lld -B${gcc_directory} -L${gcc_directory}
    -Wl,--major-os-version=5,--minor-os-version=1
    -Wl,--major-subsystem-version=5,--minor-subsystem-version=1)
list(JOIN link_options " " link_options)
# The g++ of the posix thread model links winpthread into every program by itself; clang is told.
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_options} -pthread")
# The plug-in is linked as C, without the C++ run-time library that the common link options name.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_options} -Wno-unused-command-line-argument")
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${link_options})
