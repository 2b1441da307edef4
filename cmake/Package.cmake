# The Debian package (scripts/package runs cpack -G DEB): the installed tree
# of `cmake --install`, stripped, with the library dependencies dpkg-shlibdeps
# finds. What the programs load at run time without linking it (GStreamer
# plugins, fonts, the daemons that run savers) is recommended or suggested.
set(CPACK_PACKAGE_NAME glimmerbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Glimmerbox developers")
set(CPACK_PACKAGE_CONTACT "Glimmerbox developers <glimmerbox@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "slideshow screen savers with transitions, music and captions")
set(CPACK_PACKAGE_DESCRIPTION
    "A Glimmerbox screen saver is a single program that shows its pictures,\n"
    "videos, music, masks and captions as a full-screen slideshow with 116\n"
    "transition effects. The glimmerbox command builds savers from a folder of\n"
    "pictures or a JSON manifest, inspects and extracts them, and installs them\n"
    "for xscreensaver, mate-screensaver and xsecurelock.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt's X11 platform and GStreamer media plugins come with libqt6gui6 and
# libqt6multimedia6, which the player links: shlibdeps names them. libwmf
# draws a metafile's text only with the URW fonts, which its library merely
# recommends: without them every WMF picture fails to decode. librsvg,
# which draws metafiles and SVG, is loaded at run time, so shlibdeps cannot
# see it; 2.52 brought the calls used.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, librsvg2-2 (>= 2.52)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, fonts-dejavu-core, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "xscreensaver | mate-screensaver | xsecurelock, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, timgm6mb-soundfont, qt6-wayland")
include(CPack)
