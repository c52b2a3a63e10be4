# The OS2 and DPMI builds. No compiler for either system is at hand, so each backend is built for
# the host over a stand-in of its system's interface (src/platform/standins/os2 for DOSCALLS,
# src/platform/standins/dpmi for DOS services under a DPMI extender), on a host side that both
# stand-ins share (src/platform/standins/host) and on the host layer (src/platform/host). A real
# toolchain replaces the stand-in library alone.

add_library(hatchlet_standin_host STATIC
  src/platform/standins/host/host_paths.cc
  src/platform/standins/host/host_start.cc
  src/platform/standins/host/host_files.cc
  src/platform/standins/host/host_child.cc
  src/platform/standins/host/host_clock.cc
  src/platform/standins/host/host_faults.cc
)
target_include_directories(hatchlet_standin_host PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(hatchlet_standin_host PUBLIC hatchlet_host hatchlet_full_path_text)

add_library(hatchlet_os2_standin STATIC
  src/platform/standins/os2/files.cc
  src/platform/standins/os2/file_info.cc
  src/platform/standins/os2/search.cc
  src/platform/standins/os2/info_blocks.cc
  src/platform/standins/os2/programs.cc
  src/platform/standins/os2/date_time.cc
  src/platform/standins/os2/exceptions.cc
)
target_link_libraries(hatchlet_os2_standin PUBLIC hatchlet_standin_host)

add_library(hatchlet_dpmi_standin STATIC
  src/platform/standins/dpmi/int21.cc
  src/platform/standins/dpmi/int21_files.cc
  src/platform/standins/dpmi/int21_programs.cc
  src/platform/standins/dpmi/process_blocks.cc
  src/platform/standins/dpmi/dpmi.cc
  src/platform/standins/dpmi/heap.cc
)
target_link_libraries(hatchlet_dpmi_standin PUBLIC hatchlet_standin_host)
# The DPMI host's free memory follows every heap block the program takes (heap.cc).
target_link_options(hatchlet_dpmi_standin INTERFACE
  "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free")

set(HATCHLET_OS2_SOURCES
  ${HATCHLET_BACKEND_SOURCES}
  ${HATCHLET_DRIVE_SYSTEM_SOURCES}
  src/platform/drives/flag_file.cc
  src/platform/drives/device_names.cc
  src/platform/drives/path_identity.cc
  src/platform/os2/run_time.cc
  src/platform/os2/console.cc
  src/platform/os2/clock.cc
  src/platform/os2/files.cc
  src/platform/os2/paths_environment.cc
  src/platform/os2/child_process.cc
  src/platform/os2/fault_trap.cc
  src/platform/os2/flag_lock.cc
  src/platform/os2/build_traits.cc
  src/platform/os2/file_judgement.cc
  src/platform/os2/interpreter.cc
)
hatchlet_add_build(hatchlet-os2 ${HATCHLET_OS2_SOURCES})
target_link_libraries(hatchlet-os2_core PUBLIC hatchlet_os2_standin)

# The DPMI build's backend is src/platform/dosx: it is written for a DOS extender.
set(HATCHLET_DPMI_SOURCES
  ${HATCHLET_BACKEND_SOURCES}
  ${HATCHLET_DRIVE_SYSTEM_SOURCES}
  src/platform/drives/flag_file.cc
  src/platform/drives/device_names.cc
  src/platform/drives/path_identity.cc
  src/platform/dosx/run_time.cc
  src/platform/dosx/console.cc
  src/platform/dosx/clock.cc
  src/platform/dosx/files.cc
  src/platform/dosx/paths_environment.cc
  src/platform/dosx/child_process.cc
  src/platform/dosx/fault_trap.cc
  src/platform/dosx/flag_lock.cc
  src/platform/dosx/build_traits.cc
  src/platform/dosx/file_judgement.cc
  src/platform/dosx/interpreter.cc
)
hatchlet_add_build(hatchlet-dpmi ${HATCHLET_DPMI_SOURCES})
target_link_libraries(hatchlet-dpmi_core PUBLIC hatchlet_dpmi_standin)
