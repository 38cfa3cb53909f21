# The Debian package, `cpack -G DEB` in the build folder (or `cpack --preset default`): what
# `cmake --install` puts under /usr, the environment file under /etc as a conffile, the
# dependencies read from the libraries that the binaries link (dpkg-shlibdeps). The Windows
# component is not built here; where the MinGW build has made it, it is copied beside the
# package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME melodara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lyrics from the Melodara site, on the command line and over LRCLIB's API")
set(CPACK_PACKAGE_DESCRIPTION
    "melodara looks lyrics and karaoke timings up on the Melodara site through the "
    "foo_lyricsource_melodara component, loaded as a music player loads it: for one track, for "
    "every track of a music library (lyric files or tags), or as a server that answers LRCLIB's "
    "HTTP API, with a systemd unit for it (installed, not enabled).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(MELODARA_PACKAGE_MAINTAINER "Melodara developers <melodara@example.invalid>" CACHE STRING
    "The Debian package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MELODARA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The module's own shared library, which no package provides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/module)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(MELODARA_WINDOWS_COMPONENT ${PROJECT_SOURCE_DIR}/build/mingw-i686/module/foo_lyricsource_melodara.fb2k-component
    CACHE FILEPATH "The Windows component that the MinGW build made, copied beside the package")
set(CPACK_MELODARA_WINDOWS_COMPONENT ${MELODARA_WINDOWS_COMPONENT})  # CPack passes on CPACK_ names only
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/copy_windows_component.cmake)
include(CPack)
