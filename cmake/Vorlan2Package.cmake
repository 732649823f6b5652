# The Debian package (its synopsis line is the summary; the description
# below is the extended part): `cpack -G DEB` in the build folder packs what
# `cmake --install` installs.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vorlan2")
set(CPACK_PACKAGE_VENDOR "Tessel Works")
set(CPACK_PACKAGE_CONTACT "${VORLAN2_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator and firmware updater for the Vorlan2 fan emulator")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tesselworks.com")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorlan2 talks to the Tessel Works Vorlan2 fan emulator over its virtual serial\n"
    "port: live status, the duty-to-rpm curve edited as a table and approximated by\n"
    "a cubic spline, preset files and a factory reset. Its firmware updater flashes\n"
    "the device through the maker's USB HID bootloader. vorlan2-cli does the same\n"
    "without a display, for scripts and production lines, on many devices at once.\n"
    ".\n"
    "The package installs a udev rule that lets the logged-in desktop user and the\n"
    "plugdev group open the bootloader.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# Libraries the program links come from dpkg-shlibdeps; the SVG image plugin
# is loaded by Qt at run time, so no linker dependency names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Russian texts for its standard dialogs; the program runs without.
if(QT_MAJOR_VERSION STREQUAL "6")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5svg5")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/resources/unix/debian/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
