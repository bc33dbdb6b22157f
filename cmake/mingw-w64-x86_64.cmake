# Cross-building for Windows x64 with Debian's mingw-w64 (posix threading
# model: the win32 model has no std::thread or std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MARVEX_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${MARVEX_MINGW_TRIPLE}-objdump)
set(CMAKE_STRIP ${MARVEX_MINGW_TRIPLE}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${MARVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime and winpthreads linked in: a plug-in DLL must load with
# nothing beside it but the system's own DLLs. (Linker flags given on the
# command line replace these; add to them rather than set them.)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
