# What `cmake --install` puts beside the programs, and the Debian package
# that `cpack -G DEB` makes of it: the manual pages (every page in man/,
# compressed), bash completion, the docs and examples, /etc/default/quorvane
# as a conffile, the copyright file and the changelog, and the maintainer
# scripts that register menu as a login shell and make the group quorvane
# with its directory /srv/quorvane.
include(GNUInstallDirs)
# Directories the install makes are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QV_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(QV_STAGE ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QV_STAGE}/man ${QV_STAGE}/completions ${QV_STAGE}/doc)

# qv_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian wants it
# (best compression, no name or time stamp inside).
function(qv_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# Manual pages: man/NAME.SECTION goes to share/man/manSECTION/NAME.SECTION.gz.
file(GLOB qv_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
set(qv_compressed)
foreach(page ${qv_man_pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  qv_gzip(${page} ${QV_STAGE}/man/${name}.gz)
  list(APPEND qv_compressed ${QV_STAGE}/man/${name}.gz)
  install(FILES ${QV_STAGE}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# MENU is the driver under its second name: its page is menu(1).
file(CREATE_LINK menu.1.gz ${QV_STAGE}/man/MENU.1.gz SYMBOLIC)
install(FILES ${QV_STAGE}/man/MENU.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

qv_gzip(${QV_PACKAGING}/debian/changelog ${QV_STAGE}/doc/changelog.gz)
add_custom_target(qv_package_files ALL DEPENDS ${qv_compressed} ${QV_STAGE}/doc/changelog.gz)

# Bash completion: one file that bash-completion finds under each name.
set(qv_completion_dir ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${QV_PACKAGING}/bash-completion/quorvane DESTINATION ${qv_completion_dir} RENAME menu)
foreach(name MENU vrx vrxedit vrxset)
  file(CREATE_LINK menu ${QV_STAGE}/completions/${name} SYMBOLIC)
  install(FILES ${QV_STAGE}/completions/${name} DESTINATION ${qv_completion_dir})
endforeach()

# Docs and examples, in the layout of the source tree, so that the README's
# links hold in /usr/share/doc/quorvane too.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${QV_PACKAGING}/debian/copyright
              ${QV_STAGE}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(dir docs examples)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()
install(FILES ${QV_PACKAGING}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quorvane)

# The settings of a login menu. Installed under /usr they belong in /etc;
# under any other prefix in PREFIX/etc, so that a user's own install needs
# no root.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(qv_etc /etc)
  else()
    set(qv_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL \"${QV_PACKAGING}/default/quorvane\" DESTINATION \"\${qv_etc}/default\")
")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode menu system")
set(CPACK_PACKAGE_DESCRIPTION "Quorvane shows menus that an administrator builds and lets users start
programs from them without typing commands. It holds the menu runner vrx,
the driver menu (which can be a login shell), vrxset to write menu sets as
TOML text, and the full-screen menu editor vrxedit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# postinst makes the group quorvane with groupadd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
configure_file(${QV_PACKAGING}/debian/postinst ${QV_STAGE}/debian/postinst COPYONLY)
configure_file(${QV_PACKAGING}/debian/postrm ${QV_STAGE}/debian/postrm COPYONLY)
file(WRITE ${QV_STAGE}/debian/conffiles "/etc/default/quorvane\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${QV_STAGE}/debian/postinst ${QV_STAGE}/debian/postrm ${QV_STAGE}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
