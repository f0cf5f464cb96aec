# Toolchain for the 32-bit x86 build on a Debian multiarch machine:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake ...
# The native compiler builds with -m32 and links the i386 libraries under
# /usr/lib/i386-linux-gnu; the amd64 ones must never be found.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)
# FindGLUT asks pkg-config first: let it see only the i386 and the architecture-free files
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
