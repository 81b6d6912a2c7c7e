# One interface target carries the compiler settings every project target uses.
add_library(mirtos_options INTERFACE)
target_compile_features(mirtos_options INTERFACE cxx_std_20)
target_compile_options(mirtos_options INTERFACE
  -Wall -Wextra -Werror -pedantic
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wcast-qual)
# Every literal that becomes a QString must say its encoding, bytes never
# turn into text unasked, and a connect() never narrows an argument.
target_compile_definitions(mirtos_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS)

if(MIRTOS_SANITIZE)
  target_compile_options(mirtos_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mirtos_options INTERFACE -fsanitize=address,undefined)
endif()

# A fuzz build instruments every library for libFuzzer's coverage and checks
# it with the sanitizers; only the fuzz_* executables link libFuzzer's main.
if(MIRTOS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MIRTOS_FUZZ needs clang (CXX=clang++-14)")
  endif()
  target_compile_options(mirtos_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mirtos_options INTERFACE -fsanitize=address,undefined)
endif()

# lld links the test suites in two thirds of the CPU time of ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MIRTOS_HAVE_LLD)
if(MIRTOS_HAVE_LLD)
  target_link_options(mirtos_options INTERFACE -fuse-ld=lld)
endif()

# Logic targets may use Qt Core and Gui only; widget code lives in *_ui targets.
# A logic target therefore cannot even find <QWidget>: Widgets' include path
# is never on its command line.
function(mirtos_logic_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC mirtos_options)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

function(mirtos_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC mirtos_options Qt6::Widgets)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()
