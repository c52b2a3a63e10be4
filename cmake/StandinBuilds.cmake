# The OS2 and DPMI builds. No compiler for either system is at hand, so each backend is built for
# the host over a stand-in of its system's interface (src/platform/os2/standin for DOSCALLS,
# src/platform/dosx/standin for DOS services under a DOS extender), on a host layer that both
# stand-ins share (src/platform/standin). A real toolchain replaces the stand-in library alone.

add_library(hatchlet_standin_host STATIC
  src/platform/standin/dos_errors.cc
  src/platform/standin/host_paths.cc
  src/platform/standin/host_start.cc
  src/platform/standin/host_files.cc
  src/platform/standin/host_held_names.cc
  src/platform/standin/host_child.cc
  src/platform/standin/host_clock.cc
  src/platform/standin/host_faults.cc
)
target_include_directories(hatchlet_standin_host PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(hatchlet_standin_host PUBLIC hatchlet_posix_support)

add_library(hatchlet_os2_standin STATIC
  src/platform/os2/standin/files.cc
  src/platform/os2/standin/file_info.cc
  src/platform/os2/standin/semaphores.cc
  src/platform/os2/standin/search.cc
  src/platform/os2/standin/info_blocks.cc
  src/platform/os2/standin/programs.cc
  src/platform/os2/standin/date_time.cc
  src/platform/os2/standin/exceptions.cc
)
target_link_libraries(hatchlet_os2_standin PUBLIC hatchlet_standin_host)

add_library(hatchlet_dosx_standin STATIC
  src/platform/dosx/standin/int21.cc
  src/platform/dosx/standin/int21_files.cc
  src/platform/dosx/standin/int21_programs.cc
  src/platform/dosx/standin/process_blocks.cc
  src/platform/dosx/standin/dpmi.cc
  src/platform/dosx/standin/heap.cc
)
target_link_libraries(hatchlet_dosx_standin PUBLIC hatchlet_standin_host)
# The DPMI host's free memory follows every heap block the program takes (heap.cc).
target_link_options(hatchlet_dosx_standin INTERFACE
  "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free")

set(HATCHLET_OS2_SOURCES
  src/platform/os2/run_time.cc
  # OS/2 splits its command line by the rules of the Win32 build; the splitter is pure text.
  src/platform/win32/command_line.cc
  src/platform/os2/console.cc
  src/platform/os2/clock.cc
  src/platform/os2/files.cc
  src/platform/dos_device_names.cc
  src/platform/environment_block.cc
  src/platform/os2/paths_environment.cc
  src/platform/os2/child_process.cc
  src/platform/os2/fault_trap.cc
  src/platform/os2/job_lock.cc
  src/platform/os2/build_traits.cc
  src/platform/os2/file_judgement.cc
  src/platform/os2/interpreter.cc
  src/platform/dos_program_search.cc
)
hatchlet_add_build(hatchlet-os2 ${HATCHLET_OS2_SOURCES})
target_link_libraries(hatchlet-os2_core PUBLIC hatchlet_os2_standin)

set(HATCHLET_DOSX_SOURCES
  src/platform/dosx/run_time.cc
  src/platform/dosx/command_tail.cc
  src/platform/dosx/console.cc
  src/platform/dosx/clock.cc
  src/platform/dosx/files.cc
  src/platform/dos_device_names.cc
  src/platform/environment_block.cc
  src/platform/dosx/paths_environment.cc
  src/platform/dosx/child_process.cc
  src/platform/dosx/fault_trap.cc
  src/platform/dosx/job_lock.cc
  src/platform/dosx/build_traits.cc
  src/platform/dosx/file_judgement.cc
  src/platform/dosx/interpreter.cc
  src/platform/dos_program_search.cc
)
hatchlet_add_build(hatchlet-dpmi ${HATCHLET_DOSX_SOURCES})
target_link_libraries(hatchlet-dpmi_core PUBLIC hatchlet_dosx_standin)
