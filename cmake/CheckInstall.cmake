# Installs the build into a staging folder, as a package build would (DESTDIR), and checks that the
# program, its share folder, the desktop entry, the icon and the polkit action land where the
# system looks for them, and that the entry starts the installed program.
# Usage: cmake -DBUILD_DIR=... -DSTAGE=... -DBINDIR=... -DDATADIR=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(bin ${STAGE}${BINDIR})
set(data ${STAGE}${DATADIR})
foreach(path
    ${bin}/velmor
    ${data}/velmor/Configuration.plist
    ${data}/velmor/languages/EN.plist
    ${data}/velmor/languages/CN.plist
    ${data}/velmor/languages/EG.plist
    ${data}/velmor/images/logo.png
    ${data}/velmor/images/NavigationBackground_white.png
    ${data}/velmor/images/NavigationBackground_black.png
    ${data}/applications/org.velmor.recovery.desktop
    ${data}/icons/hicolor/256x256/apps/velmor.png
    ${data}/icons/hicolor/512x512/apps/velmor.png
    ${data}/polkit-1/actions/org.velmor.recovery.policy)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# The program finds its files one folder up from its own, in share/velmor.
get_filename_component(bin_parent ${bin} DIRECTORY)
if(NOT EXISTS ${bin_parent}/share/velmor/Configuration.plist)
  message(FATAL_ERROR "share/velmor is not beside ${bin}")
endif()
file(READ ${data}/applications/org.velmor.recovery.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Velmor Data Recovery" "Exec=${BINDIR}/velmor"
             "Icon=velmor" "Terminal=false")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\"")
  endif()
endforeach()
file(READ ${data}/polkit-1/actions/org.velmor.recovery.policy policy)
string(FIND "${policy}" "<annotate key=\"org.freedesktop.policykit.exec.path\">${BINDIR}/velmor</annotate>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the polkit action does not name ${BINDIR}/velmor")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${data}/applications/org.velmor.recovery.desktop RESULT_VARIABLE valid)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate refuses the entry")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE})
