# Toolchain for the browser page's WebAssembly build (build-wasm/, see
# scripts/web.sh): Debian's Emscripten, with C++ exceptions caught in the
# compiled code, since the model's failures are exceptions the page turns
# into messages.  Every source is compiled with wasm-cxx20.hpp included
# first: it supplies the C++20 library pieces Debian's Emscripten lacks.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -include ${CMAKE_CURRENT_LIST_DIR}/wasm-cxx20.hpp")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
