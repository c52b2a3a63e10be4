# Installing and packaging. The host build installs the program and its manual page under the
# prefix and packs them into a .deb; the W32 build packs hatchlet.exe, the manual rendered to
# text and the examples with CR LF line ends into a zip.

# The version in the manual page comes from the project, like the one in the banner. Only that
# one name is replaced: configure_file would empty the page's @FileName@ and the other macros.
set(HATCHLET_MANPAGE ${PROJECT_BINARY_DIR}/hatchlet.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/hatchlet.1.in)
file(READ ${PROJECT_SOURCE_DIR}/docs/hatchlet.1.in manpage_text)
string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" manpage_text "${manpage_text}")
file(WRITE ${HATCHLET_MANPAGE}.new "${manpage_text}")
configure_file(${HATCHLET_MANPAGE}.new ${HATCHLET_MANPAGE} COPYONLY)  # keeps the date if unchanged

set(HATCHLET_EXAMPLE_JOBS
  common.cfg daily.cfg weekly.cfg monthly.cfg fake-processor.sh
  files/nodelist.txt files/stats.txt files/digest.zip
)

set(CPACK_PACKAGE_NAME hatchlet)
set(CPACK_PACKAGE_VENDOR "Hatchlet developers")
set(CPACK_PACKAGE_CONTACT "Hatchlet developers")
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
  install(TARGETS hatchlet RUNTIME DESTINATION .)

  # Rendered and converted on the build machine, so the zip needs nothing to be read on Windows.
  set(text_outputs)
  find_program(HATCHLET_GROFF groff)
  find_program(HATCHLET_MANDOC mandoc)
  if(HATCHLET_GROFF OR HATCHLET_MANDOC)
    set(renderer ${HATCHLET_GROFF})
    if(NOT renderer)
      set(renderer ${HATCHLET_MANDOC})
    endif()
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/package/hatchlet.txt
      COMMAND ${CMAKE_COMMAND} -DMODE=manpage -DRENDERER=${renderer} -DIN=${HATCHLET_MANPAGE}
              -DOUT=${PROJECT_BINARY_DIR}/package/hatchlet.txt
              -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      DEPENDS ${HATCHLET_MANPAGE} ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      COMMENT "Rendering the manual page to text")
    list(APPEND text_outputs ${PROJECT_BINARY_DIR}/package/hatchlet.txt)
    install(FILES ${PROJECT_BINARY_DIR}/package/hatchlet.txt DESTINATION .)
  else()
    message(WARNING "neither groff nor mandoc found: the zip will lack the manual (hatchlet.txt)")
  endif()

  foreach(example IN LISTS HATCHLET_EXAMPLE_JOBS)
    get_filename_component(subdir ${example} DIRECTORY)
    if(example MATCHES "[.]sh$")
      # sh, as Git for Windows brings it, would take a CR for part of each command.
      install(FILES examples/${example} DESTINATION examples/${subdir})
      continue()
    endif()
    set(out ${PROJECT_BINARY_DIR}/package/examples/${example})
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
install(TARGETS hatchlet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages compressed; man reads them either way.
find_program(HATCHLET_GZIP gzip)
if(HATCHLET_GZIP)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/hatchlet.1.gz
    COMMAND ${HATCHLET_GZIP} -9 -n -c ${HATCHLET_MANPAGE} > ${PROJECT_BINARY_DIR}/hatchlet.1.gz
    DEPENDS ${HATCHLET_MANPAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(hatchlet_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/hatchlet.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/hatchlet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${HATCHLET_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

foreach(example IN LISTS HATCHLET_EXAMPLE_JOBS ITEMS crontab hatchlet.service hatchlet.timer)
  get_filename_component(subdir ${example} DIRECTORY)
  install(FILES examples/${example} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${subdir})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Hatchlet developers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Not stripped: the crash report's addresses are meant for addr2line on this very binary.
find_program(HATCHLET_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HATCHLET_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)  # all that the program links today
endif()
include(CPack)

if(HATCHLET_BUILD_TESTS)
  add_test(NAME package_deb
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/check_deb.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${HATCHLET_MANPAGE})
  set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(NAME manpage_lint
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/lint_manpage.sh ${HATCHLET_MANPAGE})
  set_tests_properties(manpage_lint PROPERTIES SKIP_RETURN_CODE 77)
endif()
