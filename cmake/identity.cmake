# Reads the identity from shell/manifest.json and the maker's texts from
# shell/packaging/publisher.json into KELVA_* variables, so that every
# packaging file takes its values from these two files and nowhere else.

set(KELVA_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/shell/manifest.json)
set(KELVA_PUBLISHER_FILE ${PROJECT_SOURCE_DIR}/shell/packaging/publisher.json)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${KELVA_MANIFEST_FILE} ${KELVA_PUBLISHER_FILE})

# kelva_json_text(<out> <file> <json> <key>...): the non-empty string at that key path,
# or a configure error naming the file and the key.
function(kelva_json_text out file json)
  list(JOIN ARGN "." key)
  string(JSON type ERROR_VARIABLE error TYPE "${json}" ${ARGN})
  if(error OR NOT type STREQUAL "STRING")
    message(FATAL_ERROR "${file}: `${key}` must be a string")
  endif()
  string(JSON value GET "${json}" ${ARGN})
  if(value STREQUAL "")
    message(FATAL_ERROR "${file}: `${key}` must not be empty")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

file(READ ${KELVA_MANIFEST_FILE} kelva_manifest_json)
kelva_json_text(KELVA_PRODUCT_NAME ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" productName)
kelva_json_text(KELVA_VERSION ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" version)
kelva_json_text(KELVA_IDENTIFIER ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" identifier)
kelva_json_text(KELVA_PROGRAM_NAME ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" programName)
kelva_json_text(KELVA_PACKAGE_DESCRIPTION ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" packageDescription)

# The manifest's icon paths, made absolute (they are relative to the manifest).
string(JSON kelva_icon_count ERROR_VARIABLE kelva_icon_error LENGTH "${kelva_manifest_json}" icons)
if(kelva_icon_error OR kelva_icon_count EQUAL 0)
  message(FATAL_ERROR "${KELVA_MANIFEST_FILE}: `icons` must be a list of icon files")
endif()
set(KELVA_ICON_FILES)
math(EXPR kelva_icon_last "${kelva_icon_count} - 1")
foreach(index RANGE ${kelva_icon_last})
  kelva_json_text(icon ${KELVA_MANIFEST_FILE} "${kelva_manifest_json}" icons ${index})
  list(APPEND KELVA_ICON_FILES ${PROJECT_SOURCE_DIR}/shell/${icon})
endforeach()

file(READ ${KELVA_PUBLISHER_FILE} kelva_publisher_json)
foreach(pair companyName:COMPANY_NAME legalNotice:LEGAL_NOTICE maintainer:MAINTAINER homepage:HOMEPAGE
             projectLicense:PROJECT_LICENSE metadataLicense:METADATA_LICENSE releaseDate:RELEASE_DATE)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 name)
  kelva_json_text(KELVA_${name} ${KELVA_PUBLISHER_FILE} "${kelva_publisher_json}" ${key})
endforeach()
