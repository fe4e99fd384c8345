# Installing Velmora like a native program: the two programs, the desktop
# entry, the icon theme, the AppStream metainfo and the manual pages, a Debian
# package through CPack, and the application bundle on macOS.
include(GNUInstallDirs)

set(VELMORA_APP_ID "example.velmora.Velmora")
set(VELMORA_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(VELMORA_DATA_BINARY_DIR ${PROJECT_BINARY_DIR}/data)

# The package version: the project version, with "~betaN" for a pre-release
# so that Debian orders 1.0.0~beta1 before the 1.0.0 release.
if(NOT VELMORA_PRERELEASE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VELMORA_PRERELEASE must be a whole number, not '${VELMORA_PRERELEASE}'")
endif()
if(VELMORA_PRERELEASE GREATER 0)
  set(VELMORA_PACKAGE_VERSION "${PROJECT_VERSION}~beta${VELMORA_PRERELEASE}")
  set(VELMORA_DISPLAY_VERSION "${PROJECT_VERSION} beta${VELMORA_PRERELEASE}")
  set(VELMORA_RELEASE_TYPE development)
else()
  set(VELMORA_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(VELMORA_DISPLAY_VERSION "${PROJECT_VERSION}")
  set(VELMORA_RELEASE_TYPE stable)
endif()
set(VELMORA_RELEASE_DATE "2026-12-18" CACHE STRING
    "Date of this release (YYYY-MM-DD), as the AppStream metainfo states it")

# ---------------------------------------------------------------------------
# The icon: the scalable artwork and PNG renderings of it for the hicolor
# theme, made at build time with rsvg-convert (librsvg2-bin).
set(VELMORA_ICON_SVG ${VELMORA_DATA_DIR}/icons/velmora.svg)
set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256 512)
find_program(VELMORA_RSVG_CONVERT rsvg-convert)

# velmora_render_icon(<size> <output>) adds a rule that renders the icon as a
# square PNG of <size> pixels.
function(velmora_render_icon size output)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${VELMORA_RSVG_CONVERT} --width=${size} --height=${size}
              --keep-aspect-ratio --output=${output} ${VELMORA_ICON_SVG}
      DEPENDS ${VELMORA_ICON_SVG}
      COMMENT "Rendering the program icon at ${size}x${size}"
      VERBATIM)
endfunction()

# velmora_install_man_page(<name>) installs data/<name>.1 in section 1,
# compressed with gzip as Debian's policy asks (man reads both).
find_program(VELMORA_GZIP gzip)
function(velmora_install_man_page name)
  if(NOT VELMORA_GZIP)
    install(FILES ${VELMORA_DATA_DIR}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    return()
  endif()
  set(dir ${VELMORA_DATA_BINARY_DIR}/man)
  add_custom_command(
      OUTPUT ${dir}/${name}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_DATA_DIR}/${name}.1 ${dir}/${name}.1
      COMMAND ${VELMORA_GZIP} -9 --no-name --force ${dir}/${name}.1
      DEPENDS ${VELMORA_DATA_DIR}/${name}.1
      COMMENT "Compressing the manual page ${name}(1)"
      VERBATIM)
  add_custom_target(velmora_man_${name} ALL DEPENDS ${dir}/${name}.1.gz)
  install(FILES ${dir}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# ---------------------------------------------------------------------------
# macOS: the desktop program is an application bundle whose Info.plist names
# the picture types that the Finder may hand to it. This comes before the
# install rules: install(TARGETS) takes a bundle for a bundle only when the
# target is one by then. The plist is also
# configured on every other system, into the build tree only, so that its
# contents are checked where a bundle cannot be built.
set(MACOSX_BUNDLE_EXECUTABLE_NAME Velmora)
set(MACOSX_BUNDLE_GUI_IDENTIFIER ${VELMORA_APP_ID})
set(MACOSX_BUNDLE_BUNDLE_NAME Velmora)
set(MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION})
set(MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
set(MACOSX_BUNDLE_LONG_VERSION_STRING "${VELMORA_LONG_VERSION}")
set(MACOSX_BUNDLE_ICON_FILE velmora.icns)
set(MACOSX_BUNDLE_INFO_STRING "${VELMORA_PACKAGE_INFO} ${VELMORA_DISPLAY_VERSION}")
set(MACOSX_BUNDLE_COPYRIGHT "Copyright © 2026 The Velmora developers. MIT License.")
configure_file(${VELMORA_DATA_DIR}/macos/Info.plist.in
               ${VELMORA_DATA_BINARY_DIR}/macos/Info.plist)

if(APPLE AND TARGET velmora)
  set_target_properties(velmora PROPERTIES
      MACOSX_BUNDLE TRUE
      OUTPUT_NAME ${MACOSX_BUNDLE_EXECUTABLE_NAME}
      MACOSX_BUNDLE_INFO_PLIST ${VELMORA_DATA_DIR}/macos/Info.plist.in
      MACOSX_BUNDLE_GUI_IDENTIFIER ${MACOSX_BUNDLE_GUI_IDENTIFIER}
      MACOSX_BUNDLE_BUNDLE_NAME ${MACOSX_BUNDLE_BUNDLE_NAME}
      MACOSX_BUNDLE_BUNDLE_VERSION ${MACOSX_BUNDLE_BUNDLE_VERSION}
      MACOSX_BUNDLE_SHORT_VERSION_STRING ${MACOSX_BUNDLE_SHORT_VERSION_STRING}
      MACOSX_BUNDLE_LONG_VERSION_STRING "${MACOSX_BUNDLE_LONG_VERSION_STRING}"
      MACOSX_BUNDLE_ICON_FILE ${MACOSX_BUNDLE_ICON_FILE}
      MACOSX_BUNDLE_INFO_STRING "${MACOSX_BUNDLE_INFO_STRING}"
      MACOSX_BUNDLE_COPYRIGHT "${MACOSX_BUNDLE_COPYRIGHT}")

  # The bundle's icon: the PNG renderings gathered into an iconset, which
  # iconutil turns into velmora.icns in Contents/Resources.
  find_program(VELMORA_ICONUTIL iconutil)
  if(VELMORA_RSVG_CONVERT AND VELMORA_ICONUTIL)
    set(iconset ${VELMORA_DATA_BINARY_DIR}/macos/velmora.iconset)
    set(icns ${VELMORA_DATA_BINARY_DIR}/macos/velmora.icns)
    set(pngs)
    foreach(size 16 32 128 256 512)
      math(EXPR double "${size} * 2")
      velmora_render_icon(${size} ${iconset}/icon_${size}x${size}.png)
      velmora_render_icon(${double} ${iconset}/icon_${size}x${size}@2x.png)
      list(APPEND pngs ${iconset}/icon_${size}x${size}.png
                       ${iconset}/icon_${size}x${size}@2x.png)
    endforeach()
    add_custom_command(
        OUTPUT ${icns}
        COMMAND ${VELMORA_ICONUTIL} --convert icns --output ${icns} ${iconset}
        DEPENDS ${pngs}
        COMMENT "Making the bundle icon velmora.icns"
        VERBATIM)
    add_custom_target(velmora_icns DEPENDS ${icns})
    add_dependencies(velmora velmora_icns)
    target_sources(velmora PRIVATE ${icns})
    set_source_files_properties(${icns} TARGET_DIRECTORY velmora PROPERTIES
        GENERATED TRUE
        MACOSX_PACKAGE_LOCATION Resources)
  else()
    message(WARNING "rsvg-convert or iconutil was not found: the bundle has no icon")
  endif()
endif()

# ---------------------------------------------------------------------------
# The programs
if(TARGET velmora)
  install(TARGETS velmora
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          BUNDLE DESTINATION .)
endif()
# The program itself, which the front `velmora` starts from beside it.
if(TARGET velmora-panel)
  install(TARGETS velmora-panel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS velmora-caption RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop program looks for the keeper of its clipboard beside itself.
if(TARGET velmora-clipboard-keeper)
  install(TARGETS velmora-clipboard-keeper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# And for its dealings with KWin under Wayland. KWin offers its fake input
# (the paste keystroke) only to a program that a desktop entry names, by its
# path, with that interface in X-KDE-Wayland-Interfaces.
if(TARGET velmora-kwin)
  install(TARGETS velmora-kwin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(VELMORA_KWIN_PATH ${CMAKE_INSTALL_FULL_BINDIR}/velmora-kwin)
  configure_file(${VELMORA_DATA_DIR}/velmora-kwin.desktop.in ${VELMORA_DATA_BINARY_DIR}/velmora-kwin.desktop @ONLY)
  install(FILES ${VELMORA_DATA_BINARY_DIR}/velmora-kwin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# ---------------------------------------------------------------------------
# Desktop integration on freedesktop systems (Linux, the BSDs).
if(VELMORA_BUILD_DESKTOP AND UNIX AND NOT APPLE)
  install(FILES ${VELMORA_DATA_DIR}/velmora.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  configure_file(${VELMORA_DATA_DIR}/${VELMORA_APP_ID}.metainfo.xml
                 ${VELMORA_DATA_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${VELMORA_DATA_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  install(FILES ${VELMORA_ICON_SVG}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(VELMORA_RSVG_CONVERT)
    set(pngs)
    foreach(size IN LISTS VELMORA_ICON_SIZES)
      set(png ${VELMORA_DATA_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/velmora.png)
      velmora_render_icon(${size} ${png})
      list(APPEND pngs ${png})
      install(FILES ${png}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(velmora_icons ALL DEPENDS ${pngs})
  else()
    message(WARNING "rsvg-convert (Debian's librsvg2-bin) was not found: only the "
                    "scalable icon is installed, without its PNG sizes")
  endif()

  velmora_install_man_page(velmora)
endif()

if(UNIX)
  velmora_install_man_page(velmora-caption)
endif()

# ---------------------------------------------------------------------------
# The licence, where a Debian package keeps it: /usr/share/doc/velmora/
# copyright in Debian's machine-readable form, made from LICENSE (Debian
# names the MIT licence "Expat").
if(UNIX AND NOT APPLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
  list(POP_FRONT licence_lines)  # the title line
  set(copyright_text "")
  set(holder "")
  foreach(line IN LISTS licence_lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(holder "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      string(APPEND copyright_text " .\n")
    else()
      string(APPEND copyright_text " ${line}\n")
    endif()
  endforeach()
  # The lines between the copyright line and the text begin with " .".
  string(REGEX REPLACE "^( \\.\n)+" "" copyright_text "${copyright_text}")
  set(copyright ${VELMORA_DATA_BINARY_DIR}/copyright)
  file(WRITE ${copyright}
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: velmora\n"
      "Source: ${PROJECT_HOMEPAGE_URL}\n"
      "\n"
      "Files: *\n"
      "Copyright: ${holder}\n"
      "License: Expat\n"
      "${copyright_text}")
  install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
endif()

# ---------------------------------------------------------------------------
# The Debian package: cpack -G DEB in the build folder gives
# velmora_<version>_<arch>.deb, its dependencies computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_VERSION ${VELMORA_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "forum captions from a picture's EXIF data")
# The long description, in lines that dpkg and apt show as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Velmora is a small desktop utility for photographers who post their"
    "pictures on web forums. It reads a picture's EXIF data (JPEG, TIFF,"
    "Photoshop documents, EPS files with Photoshop resources) and composes a"
    "two-line French caption that names the camera, the shutter speed, the"
    "aperture, the ISO rating and the focal length, as plain text or with forum"
    "BBcode tags. The caption is shown, put on the clipboard and can be pasted"
    "into the web browser."
    "."
    "The package also holds velmora-caption, a command-line tool that prints"
    "the same captions for scripts and batches.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_CONTACT "The Velmora developers <maintainers@velmora.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

set(CPACK_DEBIAN_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${VELMORA_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, beside the computed dependencies: without it Qt
# falls back to X11 through Xwayland. Under Wayland the caption reaches the
# session's clipboard, and outlives the program, through wl-copy
# (wl-clipboard); the paste into the browser brings its window to the front
# and types the paste keystroke with wtype under Wayland, with xdotool and
# wmctrl on X11, when they are there.
if(TARGET velmora)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wl-clipboard, wtype, xdotool, wmctrl")
endif()

include(CPack)
