# The Windows package: `cpack -G ZIP` in the windows build tree makes
# quorvane-VERSION-win64.zip, one folder quorvane-VERSION-win64\ holding
#   bin\       the programs this build makes (each program's own install
#              rule puts it there: vrxset.exe, and menu.exe, vrx.exe and
#              vrxedit.exe where the build makes them)
#   demo\      the demo set, built by vrxset.exe (demo/CMakeLists.txt)
#   README.md, COPYRIGHT.txt, docs\ and examples\, as in the source tree,
#              so that the README's links hold
# The programs are linked statically: nothing else is needed beside them.
install(DIRECTORY ${QV_DEMO_DIR} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION . RENAME COPYRIGHT.txt)
foreach(dir docs examples)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION .)
  endif()
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode menu system")
set(CPACK_PACKAGE_FILE_NAME quorvane-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
