# The 32-bit x86 build with clang 14, for the fuzz targets (libFuzzer comes with clang only).
include(${CMAKE_CURRENT_LIST_DIR}/i386-linux.cmake)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
