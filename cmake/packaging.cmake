# Installation (GNU directory layout under CMAKE_INSTALL_PREFIX) and the Debian package.
include(GNUInstallDirs)
install(TARGETS meshreel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES meshreel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET meshreel-import)
  install(TARGETS meshreel-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES meshreel-import.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME meshreel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play a sequence of OFF surface files as a movie; convert PLY, OBJ, STL, OFF and VTK files into frames")
set(CPACK_PACKAGE_CONTACT "meshreel developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The run-time dependencies are those of the libraries the binary links, as dpkg-shlibdeps
# finds them: freeglut (libglut3.12), OpenGL (libopengl0, libglx0), libpng, zlib, Xlib and the C and
# C++ run-times, and for meshreel-import OpenMesh (libopenmesh1), tinyobjloader
# (libtinyobjloader2rc10), pugixml (libpugixml1v5), libdeflate (libdeflate0), liblz4 (liblz4-1)
# and liblzma (liblzma5). An export runs
# two programs besides: ffmpeg for videos, Xvfb without
# a display.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, xvfb")
include(CPack)
