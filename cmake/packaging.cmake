# Everything that makes the shell an installed desktop program: identity from
# the manifest, desktop entry, metainfo and icons, the Debian package, and the
# Windows resource script.
include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/packaging_text.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/desktop_identity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
