# Toolchain for the 32-bit x86 build on a Debian multiarch machine:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake ...
# The native compiler builds with -m32 and links the i386 libraries under
# /usr/lib/i386-linux-gnu; the amd64 ones must never be found.
# No CMAKE_SYSTEM_NAME: the x86 host runs 32-bit programs itself, so this is no cross build,
# and programs built here may run during the build (generators) and as tests.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)
# FindGLUT asks pkg-config first: let it see only the i386 and the architecture-free files
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# meshreel-import's libraries (OpenMesh, tinyobjloader) are not installed for i386: the 32-bit
# build is the viewer's
set(MESHREEL_IMPORT OFF CACHE BOOL "Build meshreel-import")
