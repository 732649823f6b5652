# Where an installed Vorlan2 puts its files. Every program of the product is
# installed with vorlan2_install_program(<target>), so a further executable
# needs that one line and lands in the same package.
include(GNUInstallDirs)

# udev reads only its own rules folders, never one below a /usr/local prefix,
# so the rules go to the system's folder whatever the prefix.
set(_vorlan2_udev_dir "/usr/lib/udev")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_get_variable(_vorlan2_pc_udev_dir udev udevdir)
    if(_vorlan2_pc_udev_dir)
        set(_vorlan2_udev_dir "${_vorlan2_pc_udev_dir}")
    endif()
endif()
set(VORLAN2_UDEV_RULES_DIR "${_vorlan2_udev_dir}/rules.d"
    CACHE PATH "Folder the bootloader udev rules are installed to")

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
