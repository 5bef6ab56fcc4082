# SPDX-License-Identifier: MIT
# Two Debian packages from the install components: `orlim-cli` (cli), with no GUI library, for
# servers and the machines of a split-key search, and `orlim` (gui), the window. Their library
# dependencies are computed by dpkg-shlibdeps; what the window loads at run time (QML modules,
# image plugins) is named by hand, since no linker sees it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlim)
set(CPACK_PACKAGE_VENDOR "The Orlim developers")
set(CPACK_PACKAGE_CONTACT "The Orlim developers <orlim@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(ORLIM_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orlim-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION "find vanity cryptocurrency addresses from the command line
orlim-cli finds addresses for Bitcoin (legacy and native SegWit), Ethereum
and Tron that begin with, end with or contain text you choose, from
independent random keys, each match derived a second time through
libsecp256k1 before it is printed. It also checks keys offline, encrypts
them as BIP38 or keystore files and decrypts them again.

A split-key search hands the machines that search only a public key, so
that they never hold the private key; with Open MPI one search spans many
machines. This package needs no graphical library; the window is in the
package orlim.")
if(ORLIM_WITH_MPI)
  set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS openmpi-bin)
endif()

set(CPACK_DEBIAN_GUI_PACKAGE_NAME orlim)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_GUI_DESCRIPTION "find vanity cryptocurrency addresses, offline, in a window
Orlim finds addresses for Bitcoin (legacy and native SegWit), Ethereum and
Tron that begin with, end with or contain text you choose. Every key is
drawn independently from the system's secure random source and every match
is derived a second time through libsecp256k1 before it is shown.

Matches can be exported as TSV, or encrypted under a passphrase as BIP38 and
keystore files that wallets import. The interface speaks English, Japanese,
Korean, Thai and Chinese.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, libqt6svg6")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-thai-tlwg, qt6-translations-l10n")
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS orlim-cli)

include(CPack)
