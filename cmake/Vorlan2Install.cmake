# Where an installed Vorlan2 puts its files. Every program of the product is
# installed with vorlan2_install_program(<target>), so a further executable
# needs that one line and lands in the same package.
include(GNUInstallDirs)

# udev's own rules folder, as pkg-config names it where udev is installed
# (/lib/udev on Debian 12, the same folder as /usr/lib/udev on its merged
# /usr). An install with the prefix /usr (the package, `sudo cmake --install
# build --prefix /usr`) puts the bootloader rule there; any other prefix keeps
# it below the prefix (vorlan2_install_udev_rules), so `cmake --install build
# --prefix ~/.local` works as a normal user and a staging install stays inside
# its tree. udev never reads a rule from a user's prefix: README, "Install".
set(_vorlan2_udev_dir "/usr/lib/udev")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_get_variable(_vorlan2_pc_udev_dir udev udevdir)
    if(_vorlan2_pc_udev_dir)
        set(_vorlan2_udev_dir "${_vorlan2_pc_udev_dir}")
    endif()
endif()
set(VORLAN2_UDEV_RULES_DIR "${_vorlan2_udev_dir}/rules.d"
    CACHE PATH "Folder the bootloader udev rules are installed to with the prefix /usr")
# The number orders the rule before 73-seat-late.rules, which turns the uaccess
# tag into the desktop user's access; a later rule would tag the node too late.
set(VORLAN2_UDEV_RULES_NAME "70-tessel-hid.rules")

# Named in the Debian package and its changelog.
set(VORLAN2_PACKAGE_MAINTAINER "Tessel Works <support@tesselworks.com>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")

# The application id shared by the .desktop entry and the AppStream metainfo.
set(VORLAN2_APP_ID "com.tesselworks.Vorlan2")

function(vorlan2_install_program target)
    # Full RELRO, as Debian's hardening flags give every packaged program.
    target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# Installs the udev rules file as VORLAN2_UDEV_RULES_NAME: into udev's folder
# when the install prefix is /usr, else into <prefix>/lib/udev/rules.d. The
# prefix is the one of the install (`cmake --install --prefix`), not of the
# configure, so the choice is made when installing.
function(vorlan2_install_udev_rules file)
    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            set(_vorlan2_rules_dir \"${VORLAN2_UDEV_RULES_DIR}\")
        else()
            set(_vorlan2_rules_dir \"\${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d\")
        endif()
        file(INSTALL DESTINATION \"\${_vorlan2_rules_dir}\" TYPE FILE
             RENAME \"${VORLAN2_UDEV_RULES_NAME}\" FILES \"${file}\")")
endfunction()
