# The OS2 and DPMI builds. No compiler for either system is at hand, so each backend is built for
# the host over a stand-in of its system's interface (standins/, beside tests/). A real toolchain
# replaces the stand-in library alone.
add_subdirectory(standins)

# What the backends of OS/2 and DOS share beyond what every drive system does: their systems tell
# files by directory searches, keep no second names and speak in the error numbers of DOS.
set(HATCHLET_DOS_FAMILY_SOURCES
  src/platform/drives/flag_file.cc
  src/platform/drives/log_file.cc
  src/platform/drives/file_judgement.cc
  src/platform/drives/device_names.cc
  src/platform/drives/path_identity.cc
  src/platform/drives/system_reason.cc
  src/platform/drives/search_path.cc
  src/platform/drives/console.cc
)

set(HATCHLET_OS2_SOURCES
  ${HATCHLET_BACKEND_SOURCES}
  ${HATCHLET_DRIVE_SYSTEM_SOURCES}
  ${HATCHLET_DOS_FAMILY_SOURCES}
  src/platform/os2/run_time.cc
  src/platform/os2/clock.cc
  src/platform/os2/files.cc
  src/platform/os2/paths_environment.cc
  src/platform/os2/child_process.cc
  src/platform/os2/fault_trap.cc
  src/platform/os2/flag_lock.cc
  src/platform/os2/build_traits.cc
  src/platform/os2/file_judgement.cc
)
hatchlet_add_build(hatchlet-os2 ${HATCHLET_OS2_SOURCES})
target_link_libraries(hatchlet-os2_core PUBLIC hatchlet_os2_standin)

# The DPMI build's backend is src/platform/dosx: it is written for a DOS extender.
set(HATCHLET_DPMI_SOURCES
  ${HATCHLET_BACKEND_SOURCES}
  ${HATCHLET_DRIVE_SYSTEM_SOURCES}
  ${HATCHLET_DOS_FAMILY_SOURCES}
  src/platform/dosx/run_time.cc
  src/platform/dosx/clock.cc
  src/platform/dosx/files.cc
  src/platform/dosx/paths_environment.cc
  src/platform/dosx/child_process.cc
  src/platform/dosx/fault_trap.cc
  src/platform/dosx/flag_lock.cc
  src/platform/dosx/build_traits.cc
  src/platform/dosx/file_judgement.cc
)
# DOS programs of the extender keep the 16-bit integers of their DOS forebears.
hatchlet_add_build(hatchlet-dpmi INTEGER_BITS 16 ${HATCHLET_DPMI_SOURCES})
target_link_libraries(hatchlet-dpmi_core PUBLIC hatchlet_dosx_standin)
