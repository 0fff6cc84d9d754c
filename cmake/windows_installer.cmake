# The per-user Windows installer of the shell, made with Debian's wixl from
# shell/packaging/windows/installer.wxs.in: the stripped program, the vendor's
# loader DLL and the loader's licence (its terms ask for the notice to travel
# with the binary).

find_program(KELVA_WIXL wixl)
if(NOT KELVA_WIXL OR NOT TARGET kelva_workspace_admin)
  return()
endif()

foreach(name PRODUCT_NAME VERSION COMPANY_NAME PACKAGE_DESCRIPTION HOMEPAGE)
  kelva_xml_text(KELVA_${name}_XML "${KELVA_${name}}")
endforeach()
set(installer_dir ${PROJECT_BINARY_DIR}/installer)
# wixl takes file sources relative to where it runs: everything is gathered there.
set(installer_program ${installer_dir}/${KELVA_PROGRAM_NAME}.exe)
get_target_property(loader webshell::webview2_loader IMPORTED_LOCATION)
get_filename_component(sdk_root ${loader}/../../../.. ABSOLUTE)
configure_file(${PROJECT_SOURCE_DIR}/shell/packaging/windows/installer.wxs.in ${installer_dir}/installer.wxs @ONLY)

set(KELVA_WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/${KELVA_PROGRAM_NAME}-${KELVA_VERSION}.msi)
add_custom_command(
  OUTPUT ${installer_program} ${installer_dir}/WebView2Loader.dll ${installer_dir}/WebView2Loader-LICENSE.txt
  COMMAND ${CMAKE_STRIP} -o ${installer_program} $<TARGET_FILE:kelva_workspace_admin>
  COMMAND ${CMAKE_COMMAND} -E copy ${loader} ${installer_dir}/WebView2Loader.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${sdk_root}/LICENSE.txt ${installer_dir}/WebView2Loader-LICENSE.txt
  DEPENDS kelva_workspace_admin ${loader} ${sdk_root}/LICENSE.txt
  COMMENT "Gathering the installer's files"
  VERBATIM)
add_custom_command(
  OUTPUT ${KELVA_WINDOWS_INSTALLER}
  COMMAND ${KELVA_WIXL} --arch x64 -o ${KELVA_WINDOWS_INSTALLER} installer.wxs
  WORKING_DIRECTORY ${installer_dir}
  DEPENDS ${installer_dir}/installer.wxs ${installer_program} ${installer_dir}/WebView2Loader.dll
          ${installer_dir}/WebView2Loader-LICENSE.txt
  COMMENT "Building the Windows installer ${KELVA_PROGRAM_NAME}-${KELVA_VERSION}.msi"
  VERBATIM)
add_custom_target(kelva_windows_installer ALL DEPENDS ${KELVA_WINDOWS_INSTALLER})
