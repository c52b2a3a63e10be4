# Cross build for 32-bit Windows with mingw-w64, linked statically so that hatchlet.exe needs
# nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HATCHLET_MINGW_TRIPLE i686-w64-mingw32)
# The posix thread model: GoogleTest for the target needs std::mutex, which the win32 model of
# this compiler lacks. The program has one thread; both models give it the same behaviour.
set(CMAKE_C_COMPILER ${HATCHLET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HATCHLET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HATCHLET_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Headers, libraries and packages for the target live beside the compiler, as
# <prefix>/bin/<triple>-g++ and <prefix>/<triple>; programs come from the build machine.
find_program(HATCHLET_MINGW_CXX ${CMAKE_CXX_COMPILER} REQUIRED)
get_filename_component(HATCHLET_MINGW_PREFIX "${HATCHLET_MINGW_CXX}" DIRECTORY)
get_filename_component(HATCHLET_MINGW_PREFIX "${HATCHLET_MINGW_PREFIX}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH "${HATCHLET_MINGW_PREFIX}/${HATCHLET_MINGW_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh --retry-lost-server)
