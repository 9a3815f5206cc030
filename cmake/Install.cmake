# The installation, in three parts that are the three packages:
#   liborvex0     the capture library and the platform library under it, with
#                 their SONAMEs, in the public library folder;
#   liborvex-dev  what a host of its own compiles against: the exported
#                 header, the unversioned links, orvex.pc;
#   kragmoor      the game and the viewer (programs in the library's own
#                 folder, started by launchers on the path), the frame-tap
#                 module and its registration tool, the assets, the desktop's
#                 pieces and the manual pages.
# `cmake --install` without a component installs all three.
include(GNUInstallDirs)
set(KRAGMOOR_LIBEXEC ${CMAKE_INSTALL_LIBDIR}/kragmoor)

# Run paths: the programs and the module sit one folder below the libraries
# once installed, and beside them in the build tree.
set_target_properties(orvex orvex-view orvex-regsvr OrvexProxy PROPERTIES
  INSTALL_RPATH "$ORIGIN/..;$ORIGIN")

# liborvex0: the two libraries; their unversioned links are liborvex-dev's.
install(TARGETS OrvexCapture OrvexPlatform
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT liborvex0 NAMELINK_COMPONENT liborvex-dev)

# liborvex-dev: the header with the two platform headers it includes, and a
# pkg-config file, orvex.
install(FILES capture/orvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvex
  COMPONENT liborvex-dev)
install(FILES platform/com/hresult.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvex/com
  COMPONENT liborvex-dev)
install(FILES platform/win/win.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvex/win
  COMPONENT liborvex-dev)
# Where the loader and the compiler look by themselves (packages install to
# /usr), orvex.pc names the folders as they are and gives no run path; in
# any other prefix it finds them relative to itself, wherever the tree was
# put, with a run path to the libraries. Decided when installing, where the
# prefix is known, and written straight to the installation (installs from
# one build tree may run side by side).
file(RELATIVE_PATH ORVEX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ORVEX_PC_TO_PREFIX "${ORVEX_PC_TO_PREFIX}")
set(ORVEX_PC_PREFIX "@ORVEX_PC_PREFIX@")  # both filled in when installing
set(ORVEX_HOST_RPATH "@ORVEX_HOST_RPATH@")
configure_file(share/orvex.pc.in ${PROJECT_BINARY_DIR}/orvex.pc.in @ONLY)
install(CODE "
  set(ORVEX_PC_PREFIX \\\${pcfiledir}/${ORVEX_PC_TO_PREFIX})
  set(ORVEX_HOST_RPATH \"-Wl,-rpath,\\\${libdir} \")
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?$\")
    set(ORVEX_PC_PREFIX \${CMAKE_INSTALL_PREFIX})
    set(ORVEX_HOST_RPATH \"\")
  endif()
  configure_file(${PROJECT_BINARY_DIR}/orvex.pc.in
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/orvex.pc @ONLY)
  " COMPONENT liborvex-dev)

# kragmoor: the programs, the module and its tool out of the path; the
# launchers, which find the rest from their own folder whatever the prefix,
# on it.
install(TARGETS orvex orvex-view orvex-regsvr RUNTIME DESTINATION ${KRAGMOOR_LIBEXEC}
  COMPONENT kragmoor)
install(TARGETS OrvexProxy LIBRARY DESTINATION ${KRAGMOOR_LIBEXEC} COMPONENT kragmoor)
# The game's launcher goes where Debian keeps games (/usr/games), the
# viewer's on the ordinary path.
set(KRAGMOOR_GAMESDIR games)
foreach(launcher kragmoor orvex-view)
  set(dir ${CMAKE_INSTALL_BINDIR})
  if(launcher STREQUAL kragmoor)
    set(dir ${KRAGMOOR_GAMESDIR})
  endif()
  file(RELATIVE_PATH KRAGMOOR_BIN_TO_LIB /${dir} /${KRAGMOOR_LIBEXEC})
  file(RELATIVE_PATH KRAGMOOR_BIN_TO_DATA /${dir} /${CMAKE_INSTALL_DATADIR}/kragmoor)
  configure_file(share/${launcher}.in ${PROJECT_BINARY_DIR}/${launcher} @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/${launcher} DESTINATION ${dir} COMPONENT kragmoor)
endforeach()
install(DIRECTORY assets/images assets/sounds assets/demo
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kragmoor COMPONENT kragmoor)
install(FILES share/default-options.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/kragmoor
  COMPONENT kragmoor)

# The desktop: entries, icons, software centres' metainfo.
install(FILES share/applications/org.kragmoor.Kragmoor.desktop
  share/applications/org.kragmoor.OrvexView.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT kragmoor)
foreach(size 16 32 48 64 128 256)
  install(FILES assets/icons/kragmoor-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME org.kragmoor.Kragmoor.png COMPONENT kragmoor)
endforeach()
install(FILES assets/icons/kragmoor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME org.kragmoor.Kragmoor.svg COMPONENT kragmoor)
install(FILES share/metainfo/org.kragmoor.Kragmoor.metainfo.xml
  share/metainfo/org.kragmoor.OrvexView.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kragmoor)

# Manual pages and the changelog, compressed as Debian keeps them (without
# a time stamp, so that two builds give the same file).
function(kragmoor_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9 -n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()
set(compressed)
foreach(page kragmoor orvex-view orvex-regsvr)
  kragmoor_gzip(${PROJECT_SOURCE_DIR}/share/man/${page}.1 ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  list(APPEND compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT kragmoor)
endforeach()
kragmoor_gzip(${PROJECT_SOURCE_DIR}/share/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man ${PROJECT_BINARY_DIR}/doc)
add_custom_target(compressed_docs ALL
  DEPENDS ${compressed} ${PROJECT_BINARY_DIR}/doc/changelog.gz)

# Every package's own share/doc: the licence and the changelog; the game's
# also a note on where it keeps what; lintian's answers, each with its
# reason.
foreach(package kragmoor liborvex0 liborvex-dev)
  install(FILES share/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()
install(FILES share/doc/README.Debian DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kragmoor
  COMPONENT kragmoor)
foreach(package kragmoor liborvex0)
  install(FILES share/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    COMPONENT ${package})
endforeach()
