# Installation and packages: the programs, their manual page and the licence,
# and CPack's .tar.gz and .deb built from the same install rules. Included at
# the end of the top-level CMakeLists.txt, after every program target, so that
# the rules see which programs this tree builds.
include(GNUInstallDirs)

set(KREL_PROGRAMS krel)
if(TARGET krelx)
  list(APPEND KREL_PROGRAMS krelx)
endif()
install(TARGETS ${KREL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX)
  # The page is written by hand; only the version on its title line comes from
  # project(). krelx is described in krel's page, and its own name is a link to
  # it, as Debian does for a page that documents two commands.
  configure_file(man/krel.1.in man/krel.1 @ONLY)
  set(KREL_MAN_PAGES ${CMAKE_CURRENT_BINARY_DIR}/man/krel.1)
  if(TARGET krelx)
    file(CREATE_LINK krel.1 ${CMAKE_CURRENT_BINARY_DIR}/man/krelx.1 SYMBOLIC)
    list(APPEND KREL_MAN_PAGES ${CMAKE_CURRENT_BINARY_DIR}/man/krelx.1)
  endif()
  install(FILES ${KREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME krel)
set(CPACK_PACKAGE_VENDOR "the krel developers")
# Who answers for the packages: the Maintainer of the .deb and the signer of
# its changelog. Set it when building packages that others will install.
set(KREL_PACKAGE_MAINTAINER "krel developers <krel@example.org>" CACHE STRING
    "Maintainer of the packages: a name and a mail address in angle brackets")
if(NOT KREL_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ .]+>$")
  message(FATAL_ERROR "KREL_PACKAGE_MAINTAINER is \"${KREL_PACKAGE_MAINTAINER}\"; "
                      "it must be a name and a mail address, as in \"Jane Doe <jane@example.org>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${KREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list a compiled Java class file as plain text")
# The long description as dpkg shows it: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
krel prints a complete listing of one compiled Java class file in a fixed
plain-text format: a summary, the class attributes, every constant-pool entry
with its references followed through, every field and method with source-style
types, and for every method its bytecode disassembly, exception table, line
numbers and local variables. It never crashes or reads outside the file on a
malformed or hostile class file.]])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the shared libraries that the programs link (the C and
# C++ runtimes, zlib) in the package's Depends. libcrypto, which krelx
# -sysinfo loads only when it digests (platform/posix.cpp), is linked by
# nothing, so its package is named here: libcrypto.so.3's, from the first
# OpenSSL 3 on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3 (>= 3.0.0)")
# The package is krel's upstream version packaged once (Debian revision 1):
# its changelog is changelog.Debian.gz, written from the version and the
# maintainer; its date is that of the configure run, or SOURCE_DATE_EPOCH.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
if(UNIX)
  set(KREL_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  string(TIMESTAMP KREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(cmake/changelog.Debian.in changelog.Debian @ONLY)
  find_program(KREL_GZIP gzip)
  set(CPACK_KREL_GZIP ${KREL_GZIP})
  set(CPACK_KREL_DEB_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
  set(CPACK_KREL_MANDIR ${CMAKE_INSTALL_MANDIR})
  set(CPACK_KREL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_files.cmake)
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "/build[^/]*/" "/fuzz/corpus-run/")
include(CPack)
