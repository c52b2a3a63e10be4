# Installing and packaging. The host build installs the program and its manual page under the
# prefix and packs them into a .deb; the W32 build packs hatchlet.exe, the manual rendered to
# text and its own examples (examples/windows) with CR LF line ends into a zip.

# The version in a manual page comes from the project, like the one in the banner. Only that one
# name is replaced: configure_file would empty the page's @FileName@ and the other macros.
# Paragraphs of one build stand between the comment lines '.\" {LNX' (or '{W32') and '.\" }':
# the page of a build keeps its own and drops the other's, the W32 build's for the zip's text.
function(hatchlet_manpage name)
  set(page ${PROJECT_BINARY_DIR}/${name}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/${name}.1.in)
  file(READ ${PROJECT_SOURCE_DIR}/docs/${name}.1.in text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  if(WIN32)
    set(own W32)
  else()
    set(own LNX)
  endif()
  # Line by line, with the bytes that a CMake list would read kept apart.
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "[" "@OPEN@" text "${text}")
  string(REPLACE "]" "@CLOSE@" text "${text}")
  string(REPLACE "\\" "@BACKSLASH@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(text "")
  set(keep TRUE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.@BACKSLASH@\" {(LNX|W32)$")
      if(NOT CMAKE_MATCH_1 STREQUAL own)
        set(keep FALSE)
      endif()
    elseif(line STREQUAL ".@BACKSLASH@\" }")
      set(keep TRUE)
    elseif(keep)
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "@BACKSLASH@" "\\" text "${text}")
  string(REPLACE "@CLOSE@" "]" text "${text}")
  string(REPLACE "@OPEN@" "[" text "${text}")
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  file(WRITE ${page}.new "${text}")
  configure_file(${page}.new ${page} COPYONLY)  # keeps the date if unchanged
endfunction()

set(HATCHLET_MANPAGE ${PROJECT_BINARY_DIR}/hatchlet.1)
hatchlet_manpage(hatchlet)
set(HATCHLET_MANPAGES ${HATCHLET_MANPAGE})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/hatchlet-check.1.in)
  hatchlet_manpage(hatchlet-check)
  list(APPEND HATCHLET_MANPAGES ${PROJECT_BINARY_DIR}/hatchlet-check.1)
endif()
set(HATCHLET_PROGRAMS hatchlet)
if(TARGET hatchlet-check)
  list(APPEND HATCHLET_PROGRAMS hatchlet-check)
endif()

set(HATCHLET_EXAMPLE_JOBS
  common.inc daily.cfg weekly.cfg monthly.cfg fake-processor.sh
  files/nodelist.txt files/stats.txt files/digest.zip flags/README
)

set(CPACK_PACKAGE_NAME hatchlet)
set(HATCHLET_MAINTAINER "Hatchlet developers <hatchlet@example.org>")
set(CPACK_PACKAGE_VENDOR "Hatchlet developers")
set(CPACK_PACKAGE_CONTACT ${HATCHLET_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "posts files into file echoes on a schedule, once a day")
# Debian style: the summary above is the synopsis line; this is the longer text, in lines that
# CPack indents as the control file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Hatchlet is a small console program for the file area of a node in a\n"
  "store-and-forward message network. For each job config it decides whether\n"
  "a file is due to be posted into its file echo today and has not been posted\n"
  "yet today, and if so runs the node's fileecho processor with a command line\n"
  "built from the job's values. A flag file per job marks it done for the day,\n"
  "so Hatchlet can be started from cron or a systemd timer as often as wanted.")

if(WIN32)
  install(TARGETS ${HATCHLET_PROGRAMS} RUNTIME DESTINATION .)

  # Rendered and converted on the build machine, so the zip needs nothing to be read on Windows.
  set(text_outputs)
  find_program(HATCHLET_GROFF groff)
  find_program(HATCHLET_MANDOC mandoc)
  if(HATCHLET_GROFF OR HATCHLET_MANDOC)
    set(renderer ${HATCHLET_GROFF})
    if(NOT renderer)
      set(renderer ${HATCHLET_MANDOC})
    endif()
    foreach(page IN LISTS HATCHLET_MANPAGES)
      get_filename_component(stem ${page} NAME_WE)
      set(out ${PROJECT_BINARY_DIR}/package/${stem}.txt)
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DMODE=manpage -DRENDERER=${renderer} -DIN=${page} -DOUT=${out}
                -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
        COMMENT "Rendering ${stem}(1) to text")
      list(APPEND text_outputs ${out})
      install(FILES ${out} DESTINATION .)
    endforeach()
  else()
    message(WARNING "neither groff nor mandoc found: the zip will lack the manuals (*.txt)")
  endif()

  # The Windows manual, with the version filled in as in the manual pages.
  set(w32_manual_in ${PROJECT_BINARY_DIR}/hatchlet-w32.txt.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/hatchlet-w32.txt.in)
  file(READ ${PROJECT_SOURCE_DIR}/docs/hatchlet-w32.txt.in text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  file(WRITE ${w32_manual_in}.new "${text}")
  configure_file(${w32_manual_in}.new ${w32_manual_in} COPYONLY)
  set(out ${PROJECT_BINARY_DIR}/package/hatchlet-w32.txt)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DMODE=crlf -DIN=${w32_manual_in} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
    DEPENDS ${w32_manual_in} ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake)
  list(APPEND text_outputs ${out})
  install(FILES ${out} DESTINATION .)

  # The zip's examples are the Windows ones (backslash names, a batch file for the processor), with
  # the host's sample files and flags directory: all of them text that cmd.exe and the build read.
  set(windows_examples)
  foreach(example common.cfg daily.cfg weekly.cfg monthly.cfg fake-processor.bat run-examples.bat)
    list(APPEND windows_examples windows/${example})
  endforeach()
  foreach(example IN LISTS windows_examples ITEMS files/nodelist.txt files/stats.txt
                  files/digest.zip flags/README)
    string(REGEX REPLACE "^windows/" "" shipped ${example})
    get_filename_component(subdir ${shipped} DIRECTORY)
    set(out ${PROJECT_BINARY_DIR}/package/examples/${shipped})
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DMODE=crlf -DIN=${PROJECT_SOURCE_DIR}/examples/${example}
              -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/examples/${example} ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake)
    list(APPEND text_outputs ${out})
    install(FILES ${out} DESTINATION examples/${subdir})
  endforeach()
  add_custom_target(hatchlet_package_text ALL DEPENDS ${text_outputs})

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME hatchlet-${PROJECT_VERSION}-w32)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS ${HATCHLET_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages compressed; man reads them either way.
find_program(HATCHLET_GZIP gzip)
foreach(page IN LISTS HATCHLET_MANPAGES)
  get_filename_component(stem ${page} NAME_WE)
  if(HATCHLET_GZIP)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${HATCHLET_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing ${stem}(1)")
    add_custom_target(${stem}_manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

foreach(example IN LISTS HATCHLET_EXAMPLE_JOBS ITEMS crontab hatchlet.service hatchlet.timer logrotate)
  get_filename_component(subdir ${example} DIRECTORY)
  install(FILES examples/${example} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${subdir})
endforeach()
install(FILES docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(HATCHLET_BUILD_TESTS)
  add_test(NAME manpage_lint
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/lint_manpage.sh ${HATCHLET_MANPAGES})
  set_tests_properties(manpage_lint PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The Debian package comes from a build that names the directory for bare flag names and the
# error copy (the preset "deb"): packaged in /usr/bin, the program must never write beside itself.
if(NOT HATCHLET_PROGRAM_DIR)
  message(STATUS "No Debian package from this build: it comes from the preset \"deb\"")
  return()
endif()
# The package owns the directory; purging the package removes it with what the runs left there.
install(DIRECTORY DESTINATION ${HATCHLET_PROGRAM_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-postrm.in ${PROJECT_BINARY_DIR}/debian/postrm
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The changelog that an upgrading sysop reads is NEWS, in Debian's form and compressed as Debian
# wants it. The package is its own upstream (its version has no Debian revision), so its one
# changelog is changelog.gz, not changelog.Debian.gz beside an upstream one.
if(NOT HATCHLET_GZIP)
  message(FATAL_ERROR "gzip not found: the Debian package needs it for its changelog")
endif()
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DOUT=${changelog}
          -DPACKAGE=${CPACK_PACKAGE_NAME} -DVERSION=${PROJECT_VERSION}
          "-DMAINTAINER=${HATCHLET_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND ${HATCHLET_GZIP} -9 -n -f ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Writing the Debian changelog from NEWS"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HATCHLET_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Not stripped: the crash report's addresses are meant for addr2line on this very binary.
find_program(HATCHLET_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HATCHLET_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)  # all that the program links today
endif()
include(CPack)
