# The desktop entry, the AppStream metainfo and the hicolor icons, named by the
# identifier so that the running window (WM_CLASS, application id) groups under its entry.
include(GNUInstallDirs)

# Both names end up unquoted in file names, Exec= and XML; keep them to characters that need no quoting.
foreach(name KELVA_IDENTIFIER KELVA_PROGRAM_NAME)
  if(NOT ${name} MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "${KELVA_MANIFEST_FILE}: `${${name}}` may hold only letters, digits, `.`, `_` and `-`")
  endif()
endforeach()

kelva_desktop_string(KELVA_DESKTOP_NAME "${KELVA_PRODUCT_NAME}")
kelva_desktop_string(KELVA_DESKTOP_COMMENT "${KELVA_PACKAGE_DESCRIPTION}")
foreach(name PRODUCT_NAME PACKAGE_DESCRIPTION COMPANY_NAME HOMEPAGE VERSION RELEASE_DATE
             PROJECT_LICENSE METADATA_LICENSE)
  kelva_xml_text(KELVA_${name}_XML "${KELVA_${name}}")
endforeach()

set(KELVA_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)
set(KELVA_DESKTOP_ENTRY ${KELVA_DESKTOP_DIR}/${KELVA_IDENTIFIER}.desktop)
set(KELVA_METAINFO ${KELVA_DESKTOP_DIR}/${KELVA_IDENTIFIER}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/shell/packaging/linux/desktop-entry.in ${KELVA_DESKTOP_ENTRY} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/shell/packaging/linux/metainfo.xml.in ${KELVA_METAINFO} @ONLY)
install(FILES ${KELVA_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each square PNG of the manifest's icon list goes to the hicolor size its pixels have.
set(kelva_icon_sizes)
foreach(icon ${KELVA_ICON_FILES})
  if(NOT icon MATCHES "\\.png$")
    continue()
  endif()
  # The size is read here, so a redrawn icon must configure the build again.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon})
  file(READ ${icon} header LIMIT 24 HEX)
  if(NOT header MATCHES "^89504e470d0a1a0a........49484452")
    message(FATAL_ERROR "${icon}: not a PNG file")
  endif()
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL height)
    message(FATAL_ERROR "${icon}: ${width}x${height} is not square; hicolor icons are")
  endif()
  if(width IN_LIST kelva_icon_sizes)
    message(FATAL_ERROR "${icon}: a second ${width}x${width} icon in ${KELVA_MANIFEST_FILE}")
  endif()
  list(APPEND kelva_icon_sizes ${width})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${width}x${width}/apps
          RENAME ${KELVA_IDENTIFIER}.png)
endforeach()
if(NOT kelva_icon_sizes)
  message(FATAL_ERROR "${KELVA_MANIFEST_FILE}: `icons` names no PNG file for the desktop entry")
endif()
