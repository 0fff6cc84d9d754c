# What the Windows cross build takes from the build machine: JSON headers,
# GoogleTest built from source, and the context generator of a host build.

# Only the JSON library's own headers: the host's include directory would
# shadow the mingw headers.
find_path(KELVA_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(kelva_json_headers ${PROJECT_BINARY_DIR}/json-headers)
file(COPY ${KELVA_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${kelva_json_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${kelva_json_headers})

include(${PROJECT_SOURCE_DIR}/webshell/cmake/windows_build.cmake)

set(KELVA_HOST_GENERATOR "" CACHE FILEPATH "kelva_generate_context built for the build machine")
if(KELVA_HOST_GENERATOR)
  add_executable(kelva_generate_context IMPORTED)
  set_target_properties(kelva_generate_context PROPERTIES IMPORTED_LOCATION ${KELVA_HOST_GENERATOR})
endif()

if(KELVA_BUILD_TESTS)
  set(KELVA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${KELVA_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Resource scripts compile with the cross windres.
enable_language(RC)
