# Installation as a desktop program: the two programs (their own install rules),
# the desktop entry, the icon in the hicolor theme, the manual pages, and a
# Debian package through CPack.
include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/vurk2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/man/vurk2.1 ${CMAKE_CURRENT_LIST_DIR}/man/vurk2-batch.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(icon_dir ${CMAKE_CURRENT_LIST_DIR}/icons)
if(EXISTS ${icon_dir}/vurk2.svg)
  install(FILES ${icon_dir}/vurk2.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
foreach(px 48 256)
  if(EXISTS ${icon_dir}/vurk2-${px}.png)
    install(FILES ${icon_dir}/vurk2-${px}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
            RENAME vurk2.png)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME vurk2)
set(CPACK_PACKAGE_VENDOR "The Vurk/2 project")
set(CPACK_PACKAGE_CONTACT "The Vurk/2 project <vurk2@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WYSIWYG formula editor with EPS, LaTeX and bitmap export")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-urw-base35")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vurk2)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
