# Debian packages (CPack), one per install component:
#   znmprgse        runtime: znm-host, znm-demodb, the module, the shared
#                   libraries, resources
#   znmprgse-dev    headers, the static general library, the CMake package
#   znm-appserver   the application server, its systemd unit and settings
# scripts/package configures a release tree for the /usr prefix and runs
# cpack there.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME znmprgse)
set(CPACK_PACKAGE_VENDOR "ZNmPrgse maintainers")
set(CPACK_PACKAGE_CONTACT "ZNmPrgse maintainers <maintainers@users.noreply.c-seed-464eb485.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://c-seed-464eb485.example/znmprgse")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET znm-appserver)
  list(APPEND CPACK_COMPONENTS_ALL appserver)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME znmprgse)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# The shared libraries live in the public library folder: a shlibs file for
# packages built against them, and the ldconfig trigger instead of calls in
# the maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/runtime/triggers
  ${PROJECT_SOURCE_DIR}/packaging/debian/runtime/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/runtime/postrm)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "budget sequence generation process of a payroll suite\nFor a company, a budget year and an existing budget sequence number, the\nprocess has the application server generate the nine budget tables of a\nnew sequence number, with a progress dialog, a process error log and a\nprintable error report. The package holds the host program znm-host, the\nprocess module, the suite's shared platform libraries and znm-demodb.")
# The fonts the forms and the report are laid out in.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-liberation, libqt6sql6-sqlite, libqt6sql6-psql")
# Qt's own texts (file dialog, standard buttons) in Spanish; English without.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "qt6-translations-l10n")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME znmprgse-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev, libsqlite3-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "general library of the payroll suite's process modules (development)\nHeaders, the static general library and the CMake package\nfind_package(ZNmGnLibre CONFIG) for building other process modules of\nthe suite against an installed tree.")

set(CPACK_DEBIAN_APPSERVER_PACKAGE_NAME znm-appserver)
set(CPACK_DEBIAN_APPSERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_APPSERVER_DEPENDS runtime)
# Its own libraries are in znmprgse, which dpkg-shlibdeps cannot see while
# the packages are built: the dependencies are named here.
set(CPACK_DEBIAN_APPSERVER_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_APPSERVER_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libqt6sql6-psql, libqt6core6 (>= 6.4), libqt6sql6 (>= 6.4), libgrpc++1.51, libprotobuf32, libpq5, libssl3")
set(CPACK_DEBIAN_APPSERVER_DESCRIPTION "application server of the payroll suite's budget process\nServes the suite's application server over gRPC with TLS and\nauthentication, next to a PostgreSQL database, for the process modules\nof many desks.")


include(CPack)
