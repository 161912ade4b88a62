# Install rules, the CMake package of the general library and the Debian
# packages. Included last by the top-level CMakeLists.txt, once every target
# exists.
#
# Layout (FHS, relative to the prefix):
#   bin/                          znm-host, znm-demodb, znm-appserver
#   <libdir>/                     the shared platform and host libraries,
#                                 libznm*.so.<soversion> with their links
#   <libdir>/znmprgse/modules/    ZNmPrgse.so, the process module
#   <libdir>/cmake/ZNmGnLibre/    find_package(ZNmGnLibre CONFIG)
#   include/znmprgse/             the general library's headers and those of
#                                 the platform and host parts it needs
#   share/znmprgse/               forms, report templates, SQL, artwork
#   share/doc/znmprgse/           README, example settings
# Nothing installed names the build tree: programs find their module and
# libraries relative to their own location ($ORIGIN).

include(CMakePackageConfigHelpers)

set(ZNM_SOVERSION 0)
set(ZNM_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/znmprgse/modules)

# The shared libraries get names of their own (libznmrtl, not librtl) and
# versioned sonames; their run path points at their own folder.
set(znm_shared_names
  rtl:znmrtl pui:znmui pdata:znmdata appserver:znmappserver report:znmreport
  hostsession:znmhostsession hostdata:znmhostdata hostforms:znmhostforms
  znmserver:znmserver remote:znmremote znmservice:znmservice)
set(znm_shared_targets)
foreach(pair IN LISTS znm_shared_names)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 name)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${name}
      VERSION ${PROJECT_VERSION}
      SOVERSION ${ZNM_SOVERSION}
      INSTALL_RPATH "$ORIGIN")
    list(APPEND znm_shared_targets ${target})
  endif()
endforeach()

file(RELATIVE_PATH znm_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH znm_lib_from_module ${CMAKE_INSTALL_FULL_LIBDIR}/znmprgse/modules
     ${CMAKE_INSTALL_FULL_LIBDIR})

# --- runtime -----------------------------------------------------------------
set(znm_programs)
foreach(program znm-host znm-demodb)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${znm_lib_from_bin}")
    list(APPEND znm_programs ${program})
  endif()
endforeach()
install(TARGETS ${znm_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

set_target_properties(ZNmPrgse PROPERTIES INSTALL_RPATH "$ORIGIN/${znm_lib_from_module}")
install(TARGETS ZNmPrgse LIBRARY DESTINATION ${ZNM_MODULE_INSTALL_DIR} COMPONENT runtime)

# The general library and what it needs form the export set of the CMake
# package; the server library goes with the runtime only.
set(znm_library_targets rtl pui pdata appserver report hostsession hostdata gnlibre)
set_target_properties(gnlibre PROPERTIES OUTPUT_NAME znmgnlibre)
install(TARGETS ${znm_library_targets}
  EXPORT ZNmGnLibreTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/znmprgse)
foreach(target hostforms znmserver remote znmservice)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT runtime NAMELINK_SKIP)
endforeach()

set(znm_share ${CMAKE_INSTALL_DATADIR}/znmprgse)
# The network service: its program, its systemd unit and its example
# settings (its library goes with the others, which have the ldconfig
# trigger).
if(TARGET znm-appserver)
  set_target_properties(znm-appserver PROPERTIES INSTALL_RPATH "$ORIGIN/${znm_lib_from_bin}")
  install(TARGETS znm-appserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT appserver)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/znm-appserver.service
          DESTINATION lib/systemd/system COMPONENT appserver)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/znm-appserver.ini
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/znm-appserver COMPONENT appserver)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/forms ${PROJECT_SOURCE_DIR}/resources/reports
                  ${PROJECT_SOURCE_DIR}/resources/datamodules
        DESTINATION ${znm_share} COMPONENT runtime
        PATTERN "*.qrc" EXCLUDE)
# The schema scripts written from the table catalogue (server/).
install(DIRECTORY ${PROJECT_BINARY_DIR}/sql/ DESTINATION ${znm_share}/sql COMPONENT runtime
        FILES_MATCHING PATTERN "*.sql")
# The artwork is drawn at build time by resources/images/*.cpp.
foreach(dir host/forms progress process)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/${dir}/artwork/ DESTINATION ${znm_share}/images
          COMPONENT runtime)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/settings/host.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/znmprgse COMPONENT runtime)

# Every package carries its copyright file and its compressed changelog.
set(znm_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${znm_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${znm_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
add_custom_target(znm_package_changelog ALL DEPENDS ${znm_changelog})
foreach(pair runtime:znmprgse dev:znmprgse-dev appserver:znm-appserver)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${znm_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# --- dev: headers and the CMake package --------------------------------------
foreach(dir platform/rtl platform/ui platform/data platform/appserver platform/report
            host/session host/data library)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/znmprgse/${dir}
          COMPONENT dev FILES_MATCHING PATTERN "*.h")
endforeach()

set(znm_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZNmGnLibre)
install(EXPORT ZNmGnLibreTargets NAMESPACE ZNm:: DESTINATION ${znm_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZNmGnLibreConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZNmGnLibreConfig.cmake INSTALL_DESTINATION ${znm_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZNmGnLibreConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZNmGnLibreConfig.cmake
              ${PROJECT_BINARY_DIR}/ZNmGnLibreConfigVersion.cmake
        DESTINATION ${znm_cmake_dir} COMPONENT dev)

include(cmake/ZnmPackage.cmake)
