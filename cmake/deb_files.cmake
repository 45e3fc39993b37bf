# Run by CPack on the staged files of each package, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS). The .deb gets what Debian asks of a package: the
# manual pages gzipped (a page that is a link to another becomes a link to
# the other's .gz) and the package's changelog as changelog.Debian.gz. The
# other packages keep the files as cmake --install puts them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# gzip -9n: the best compression, and no name or time in the header, so the
# same files give the same package.
function(krel_gzip source target)
  execute_process(COMMAND "${CPACK_KREL_GZIP}" -9nc "${source}"
                  OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
endfunction()

file(GLOB pages LIST_DIRECTORIES false "${root}/${CPACK_KREL_MANDIR}/man*/*")
foreach(page IN LISTS pages)
  if(IS_SYMLINK "${page}")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}.gz" "${page}.gz" SYMBOLIC)
  else()
    krel_gzip("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endif()
endforeach()

krel_gzip("${CPACK_KREL_DEB_CHANGELOG}" "${root}/${CPACK_KREL_DOCDIR}/changelog.Debian.gz")

# The package is built from krel's own sources, not uploaded to Debian, so
# its first changelog entry closes no bug that asked for it.
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides/krel"
     "# Built from the project's sources, not uploaded to Debian: no bug asked for it.\nkrel: initial-upload-closes-no-bugs\n")
