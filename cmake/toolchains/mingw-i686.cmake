# Cross build for 32-bit Windows with the MinGW-w64 toolchain; the test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TESSEL_MINGW_TRIPLE i686-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which GCC 12's win32 model lacks. Its
# winpthread is linked in statically like the rest of the runtime.
set(CMAKE_C_COMPILER ${TESSEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSEL_MINGW_TRIPLE}-windres)
find_program(tessel_mingw_compiler ${CMAKE_CXX_COMPILER} NO_CACHE)
if(NOT tessel_mingw_compiler)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} is not installed. For the win32 preset run "
                      "scripts/deps.sh build win32 (MinGW-w64 and wine).")
endif()
set(CMAKE_OBJDUMP ${TESSEL_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for PE files")

# Headers and libraries come from the target's sysroot only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
