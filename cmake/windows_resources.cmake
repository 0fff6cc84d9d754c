# The program file's Windows resources as a resource script, and a target that
# compiles it with a cross windres where one is installed.

kelva_fixed_version(KELVA_FIXED_VERSION "${KELVA_VERSION}" ${KELVA_MANIFEST_FILE})

# The executable icon is the manifest's first .ico, as for the window icon.
set(kelva_executable_icon)
foreach(icon ${KELVA_ICON_FILES})
  if(icon MATCHES "\\.ico$")
    set(kelva_executable_icon ${icon})
    break()
  endif()
endforeach()
if(NOT kelva_executable_icon)
  message(FATAL_ERROR "${KELVA_MANIFEST_FILE}: `icons` names no .ico file for the program file")
endif()

set(kelva_windows_dir ${PROJECT_SOURCE_DIR}/shell/packaging/windows)
foreach(name COMPANY_NAME PRODUCT_NAME VERSION LEGAL_NOTICE)
  kelva_rc_string(KELVA_${name}_RC "${KELVA_${name}}")
endforeach()
kelva_rc_string(KELVA_EXECUTABLE_ICON "${kelva_executable_icon}")
kelva_rc_string(KELVA_WINDOWS_MANIFEST "${kelva_windows_dir}/application.manifest")

set(KELVA_RESOURCE_SCRIPT ${PROJECT_BINARY_DIR}/windows/${KELVA_PROGRAM_NAME}.rc)
configure_file(${kelva_windows_dir}/resources.rc.in ${KELVA_RESOURCE_SCRIPT} @ONLY)
# The files the script names: windres writes no dependency file for them.
set(KELVA_RESOURCE_INPUTS ${kelva_executable_icon} ${kelva_windows_dir}/application.manifest)

find_program(KELVA_WINDRES x86_64-w64-mingw32-windres)
if(KELVA_WINDRES)
  set(compiled ${PROJECT_BINARY_DIR}/windows/${KELVA_PROGRAM_NAME}.res)
  # Without a cross gcc beside it, windres needs to be told which C preprocessor to run.
  add_custom_command(
    OUTPUT ${compiled}
    COMMAND ${KELVA_WINDRES} --preprocessor=cpp --input ${KELVA_RESOURCE_SCRIPT} --input-format rc --output-format res
            --output ${compiled}
    DEPENDS ${KELVA_RESOURCE_SCRIPT} ${KELVA_RESOURCE_INPUTS}
    COMMENT "Compiling the Windows resources of ${KELVA_PROGRAM_NAME}"
    VERBATIM)
  add_custom_target(kelva_windows_resources DEPENDS ${compiled})
endif()
