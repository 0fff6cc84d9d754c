# The system web view's SDK for Windows builds: the vendor's NuGet package at
# one pinned version, restored by the machine's dotnet into the build
# directory (dotnet knows the machine's package sources), checked against the
# SHA-512 below and unpacked from the checked archive. Nothing of it lives in
# the repository. WEBSHELL_WEBVIEW2_SDK_DIR takes an unpacked package instead.
#
# Gives the imported targets webshell::webview2_headers (the include folder)
# and webshell::webview2_loader (the x64 WebView2Loader.dll, shipped beside
# the program and loaded at run time, never linked).

set(webview2_package Microsoft.Web.WebView2)
set(webview2_version 1.0.2903.40)
set(webview2_sha512
    a432d2ae9ca66b7c723865e5c37028c32ed771e05d7896ee919cca2d574f085bf27e79fc3eb08bca5327e9ce39ea36b44dc38e6a5f0875009538d0d153638693)

set(WEBSHELL_WEBVIEW2_SDK_DIR "" CACHE PATH
    "An unpacked ${webview2_package} package (build/native/...) to build with instead of restoring one with dotnet")

if(WEBSHELL_WEBVIEW2_SDK_DIR)
  set(webview2_root ${WEBSHELL_WEBVIEW2_SDK_DIR})
else()
  set(restore_dir ${CMAKE_BINARY_DIR}/webview2-sdk)
  set(webview2_root ${restore_dir}/unpacked-${webview2_version})
  string(TOLOWER ${webview2_package} package_folder)
  set(archive ${restore_dir}/packages/${package_folder}/${webview2_version}/${package_folder}.${webview2_version}.nupkg)
  if(NOT EXISTS ${webview2_root}/.checked)
    find_program(WEBSHELL_DOTNET dotnet)
    if(NOT WEBSHELL_DOTNET)
      message(FATAL_ERROR "The Windows build restores ${webview2_package} ${webview2_version} with dotnet, "
                          "which is not on PATH: install the .NET SDK, or set WEBSHELL_WEBVIEW2_SDK_DIR "
                          "to an unpacked package")
    endif()
    # A project that only names the package: restoring it fetches the package
    # into a folder of this build, not the user's global one.
    file(WRITE ${restore_dir}/restore.csproj
         "<Project Sdk=\"Microsoft.NET.Sdk\">\n"
         "  <PropertyGroup><TargetFramework>net$(BundledNETCoreAppTargetFrameworkVersion)</TargetFramework></PropertyGroup>\n"
         "  <ItemGroup><PackageReference Include=\"${webview2_package}\" Version=\"[${webview2_version}]\" /></ItemGroup>\n"
         "</Project>\n")
    message(STATUS "Restoring ${webview2_package} ${webview2_version} with dotnet")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
              NUGET_HTTP_CACHE_PATH=${restore_dir}/http-cache
              ${WEBSHELL_DOTNET} restore ${restore_dir}/restore.csproj --packages ${restore_dir}/packages
      RESULT_VARIABLE restored OUTPUT_VARIABLE restore_output ERROR_VARIABLE restore_output)
    if(NOT restored EQUAL 0 OR NOT EXISTS ${archive})
      message(FATAL_ERROR "dotnet restore of ${webview2_package} ${webview2_version} failed:\n${restore_output}")
    endif()
    file(SHA512 ${archive} actual)
    if(NOT actual STREQUAL webview2_sha512)
      message(FATAL_ERROR "${archive}: SHA-512 ${actual}, expected ${webview2_sha512}")
    endif()
    # The files the build uses come from the archive just checked, not from
    # what the restore left unpacked beside it.
    file(REMOVE_RECURSE ${webview2_root})
    file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${webview2_root}
         PATTERNS LICENSE.txt build/native/include/* build/native/x64/WebView2Loader.dll)
    file(TOUCH ${webview2_root}/.checked)
  endif()
endif()

set(webview2_include ${webview2_root}/build/native/include)
set(webview2_loader ${webview2_root}/build/native/x64/WebView2Loader.dll)
foreach(needed ${webview2_include}/WebView2.h ${webview2_include}/WebView2EnvironmentOptions.h ${webview2_loader})
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: ${webview2_root} is not an unpacked ${webview2_package} package")
  endif()
endforeach()

if(NOT TARGET webshell::webview2_headers)
  add_library(webshell::webview2_loader MODULE IMPORTED GLOBAL)
  set_target_properties(webshell::webview2_loader PROPERTIES IMPORTED_LOCATION ${webview2_loader})
  add_library(webshell::webview2_headers INTERFACE IMPORTED GLOBAL)
  # The vendor's header names "EventToken.h"; mingw has it as eventtoken.h.
  set_target_properties(webshell::webview2_headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${webview2_include};${CMAKE_CURRENT_LIST_DIR}/../src/win32/mingw"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${webview2_include};${CMAKE_CURRENT_LIST_DIR}/../src/win32/mingw")
endif()
