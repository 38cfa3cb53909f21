# After the package is made: the Windows component, where the MinGW build has made it, goes
# beside the package as its second artifact. Its absence is no error: the Debian package does
# not need the Windows build.
set(component "${CPACK_MELODARA_WINDOWS_COMPONENT}")
set(directory "${CPACK_PACKAGE_DIRECTORY}")
if(EXISTS "${component}")
  get_filename_component(name "${component}" NAME)
  file(COPY_FILE "${component}" "${directory}/${name}")
  message(STATUS "Windows component: ${directory}/${name}")
else()
  message(STATUS "No Windows component beside the package: ${component} is not built "
                 "(cmake --preset mingw-i686 && cmake --build --preset mingw-i686 --target fb2k_component)")
endif()
