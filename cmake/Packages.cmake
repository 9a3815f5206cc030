# Debian packages, one per installation component (cmake/Install.cmake),
# made by CPack from a built tree configured with the prefix /usr:
#   ./tools/make-packages.sh [FOLDER]
# Their dependencies on Debian 12's libraries are read off the binaries by
# dpkg-shlibdeps; the GStreamer elements the pipelines make by name are not
# linked, so their packages are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kragmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kragmoor developers")
set(CPACK_PACKAGE_CONTACT "Kragmoor developers <developers@kragmoor.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kragmoor liborvex0 liborvex-dev)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE kragmoor)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game's binaries need the libraries of liborvex0, staged beside (the
# dependency on it is the components' own).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../liborvex0/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)


set(CPACK_DEBIAN_LIBORVEX0_PACKAGE_NAME liborvex0)
set(CPACK_DEBIAN_LIBORVEX0_PACKAGE_SECTION libs)
# The loader's cache follows through libc's trigger; CPack, which would call
# ldconfig from the maintainer scripts instead, takes these in their place.
set(CPACK_DEBIAN_LIBORVEX0_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/share/package/liborvex0/triggers
  ${PROJECT_SOURCE_DIR}/share/package/liborvex0/postinst
  ${PROJECT_SOURCE_DIR}/share/package/liborvex0/postrm)
set(CPACK_DEBIAN_LIBORVEX0_DESCRIPTION "camera capture with a stack of in-place frame filters
Orvex captures from a webcam or capture card through GStreamer, lets a host
stack up to ten filters that work on each frame in place, and shows the
result in its video window, with the camera's own dialogs, a live
performance dialog and a snapshot filter.
.
This package holds the shared libraries.")

set(CPACK_DEBIAN_LIBORVEX-DEV_PACKAGE_NAME liborvex-dev)
set(CPACK_DEBIAN_LIBORVEX-DEV_PACKAGE_SECTION libdevel)
# A host captures only with the frame-tap module, which is the game's.
set(CPACK_DEBIAN_LIBORVEX-DEV_PACKAGE_RECOMMENDS kragmoor)
set(CPACK_DEBIAN_LIBORVEX-DEV_DESCRIPTION "camera capture with in-place frame filters (development files)
Orvex captures from a webcam or capture card through GStreamer, lets a host
stack up to ten filters that work on each frame in place, and shows the
result in its video window.
.
This package holds the header and the pkg-config file (orvex) to build
hosts and filters of one's own.")

set(CPACK_DEBIAN_KRAGMOOR_PACKAGE_NAME kragmoor)
set(CPACK_DEBIAN_KRAGMOOR_PACKAGE_SECTION games)
# Elements made by name: videoconvert, videoscale, videorate, appsrc, appsink,
# decodebin (base); the cameras' v4l2src, jpegenc, videocrop, matroskamux
# (good).
set(CPACK_DEBIAN_KRAGMOOR_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# H.264 cameras: the decoder (libav) and the parser in front of it (bad).
# Without them such formats are marked not playable on the format page.
set(CPACK_DEBIAN_KRAGMOOR_PACKAGE_RECOMMENDS "gstreamer1.0-libav, gstreamer1.0-plugins-bad")
set(CPACK_DEBIAN_KRAGMOOR_DESCRIPTION "camera action game played with the whole body
Kragmoor takes a picture of the empty room, then cuts the player out of
every webcam frame: the body is the only controller. Hit the targets, wave
a hand in a box to press it. Without a camera it plays on a built-in demo
camera; without a display it plays headless and records what it shows.
.
This package also holds orvex-view, a camera viewer for setting light,
exposure and framing before playing.")

# CPack writes its configuration from the variables set when it is included.
include(CPackComponent)
cpack_add_component(liborvex0)
cpack_add_component(liborvex-dev DEPENDS liborvex0)
cpack_add_component(kragmoor DEPENDS liborvex0)
include(CPack)
