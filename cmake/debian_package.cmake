# `cpack -G DEB` in a build directory makes the Debian package of whatever the
# install rules put under /usr; its dependencies come from the binary itself.

# Debian package names take no "_"; the program file keeps the manifest's name.
string(REPLACE "_" "-" KELVA_DEBIAN_PACKAGE_NAME "${KELVA_PROGRAM_NAME}")
string(TOLOWER "${KELVA_DEBIAN_PACKAGE_NAME}" KELVA_DEBIAN_PACKAGE_NAME)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELVA_DEBIAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${KELVA_VERSION})
set(CPACK_PACKAGE_VENDOR ${KELVA_COMPANY_NAME})
set(CPACK_PACKAGE_CONTACT ${KELVA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KELVA_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Speech needs spd-say, and a .deb update is opened with xdg-open; the window works without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, xdg-utils")

include(CPack)
