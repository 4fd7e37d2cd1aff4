# Installation as a desktop program: the two programs (their own install rules),
# the desktop entry, the AppStream metadata, the icon in the hicolor theme, the
# manual pages and the changelog compressed as Debian has them, the
# machine-readable copyright file, and a Debian package through CPack.
include(GNUInstallDirs)
set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/vurk2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The manual pages and the metadata carry the project's version and date.
set(configured_dir ${CMAKE_BINARY_DIR}/configured)
configure_file(${packaging_dir}/io.github.vurk2.vurk2.metainfo.xml.in ${configured_dir}/io.github.vurk2.vurk2.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/man/vurk2.1.in ${configured_dir}/vurk2.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/man/vurk2-batch.1.in ${configured_dir}/vurk2-batch.1 @ONLY)
install(FILES ${configured_dir}/io.github.vurk2.vurk2.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# gzip -9n: the best compression, no name or time stamp in the file, so that
# two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_dir ${CMAKE_BINARY_DIR}/compressed)
set(compressed_files)
foreach(src ${configured_dir}/vurk2.1 ${configured_dir}/vurk2-batch.1 ${packaging_dir}/changelog)
  get_filename_component(name ${src} NAME)
  add_custom_command(OUTPUT ${compressed_dir}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
                     COMMAND ${GZIP_PROGRAM} -9n -c ${src} > ${compressed_dir}/${name}.gz
                     DEPENDS ${src} VERBATIM)
  list(APPEND compressed_files ${compressed_dir}/${name}.gz)
endforeach()
add_custom_target(vurk2-compressed-docs ALL DEPENDS ${compressed_files})
install(FILES ${compressed_dir}/vurk2.1.gz ${compressed_dir}/vurk2-batch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${compressed_dir}/changelog.gz ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_PACKAGE_CONTACT "Vurk/2 maintainers <maintainers@users.noreply.c-seed-119ae341.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WYSIWYG formula editor with EPS, LaTeX and bitmap export")
# The long description below the summary line (CPack puts the summary first
# and indents the lines; an empty line becomes the paragraph mark).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vurk/2 builds mathematical formulas in a window: superscripts and
subscripts, fractions, roots, brackets, integrals, sums and products with
limits, accents and matrices, with Greek letters and symbols from small
palettes. Formulas are exported as Encapsulated PostScript, LaTeX or
one-bit bitmaps, or copied to the clipboard.

The package also holds vurk2-batch, which converts formulas given as key
strokes or markup without a display.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cairo is opened at run time, so the shared-library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcairo2, fonts-liberation2, fonts-urw-base35, fonts-texgyre-math")
# Without it the program runs on XWayland only, where window positions hold.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY vurk2)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
