# cmake --install: public headers (flat, under include/LumaroPrintSys3), the run-time library and
# the stand-ins it links, a CMake package config and a pkg-config file.
include(CMakePackageConfigHelpers)

set(LUMARO_PUBLIC_HEADER_DIRS platform/rtl platform/vcl platform/cxlibrary platform/dxpscore component)
foreach(dir ${LUMARO_PUBLIC_HEADER_DIRS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/LumaroPrintSys3
          FILES_MATCHING PATTERN "*.h" PATTERN "*.def" PATTERN "ini" EXCLUDE PATTERN "streaming" EXCLUDE)
endforeach()

install(TARGETS LumaroPrintSys3 lumaro_rtl lumaro_vcl lumaro_cxlibrary lumaro_dxpscore
        EXPORT LumaroPrintSys3Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT LumaroPrintSys3Targets NAMESPACE LumaroPrintSys3::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LumaroPrintSys3)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LumaroPrintSys3Config.cmake.in
  ${PROJECT_BINARY_DIR}/LumaroPrintSys3Config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LumaroPrintSys3)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumaroPrintSys3ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumaroPrintSys3Config.cmake
              ${PROJECT_BINARY_DIR}/LumaroPrintSys3ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LumaroPrintSys3)

configure_file(${PROJECT_SOURCE_DIR}/cmake/LumaroPrintSys3.pc.in ${PROJECT_BINARY_DIR}/LumaroPrintSys3.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/LumaroPrintSys3.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
