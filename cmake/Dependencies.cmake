# Every outside library the project uses is found here, once, and each is an
# imported target: targets link the target and get its headers as system
# headers (-isystem), so the project's warnings never fire inside them.
# Used by the main project and by the fuzz project alike.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
# The remote control's local server, and its board painted on worker threads.
find_package(Qt6 6.4 REQUIRED COMPONENTS Network HttpServer WebSockets Concurrent)
find_package(PkgConfig REQUIRED)

# mirtos_find_library(<target> <header> <library> [HINT_INC dir] [HINT_LIB dir])
# for a library that ships neither a CMake nor a pkg-config file.
function(mirtos_find_library target header library)
  cmake_parse_arguments(F "" "HINT_INC;HINT_LIB" "" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}" var)
  string(TOUPPER "${var}" var)
  find_path(${var}_INCLUDE_DIR ${header} HINTS ${F_HINT_INC} REQUIRED)
  find_library(${var}_LIBRARY ${library} HINTS ${F_HINT_LIB} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${var}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${var}_INCLUDE_DIR})
endfunction()

# mirtos_pkg_library(<target> <pkg-config module>)
function(mirtos_pkg_library target module)
  string(MAKE_C_IDENTIFIER "${module}" prefix)
  string(TOUPPER "MIRTOS_PKG_${prefix}" prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(${target} ALIAS PkgConfig::${prefix})
endfunction()

# libcsv and libzint (Debian libcsv-dev, libzint-dev) ship no CMake or
# pkg-config file.
mirtos_find_library(Csv::csv csv.h csv)
mirtos_find_library(Zint::zint zint.h zint)

# MeCab ships no pkg-config file; mecab-config names its directories.
find_program(MECAB_CONFIG mecab-config)
if(MECAB_CONFIG)
  execute_process(COMMAND ${MECAB_CONFIG} --inc-dir OUTPUT_VARIABLE MECAB_INC_HINT OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${MECAB_CONFIG} --libs-only-L OUTPUT_VARIABLE MECAB_LIB_HINT OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "-L" "" MECAB_LIB_HINT "${MECAB_LIB_HINT}")
endif()
mirtos_find_library(Mirtos::mecab mecab.h mecab HINT_INC "${MECAB_INC_HINT}" HINT_LIB "${MECAB_LIB_HINT}")
# The UTF-8 IPA dictionary the readings are made for, in the places Debian
# (mecab-ipadic-utf8), Fedora and MeCab's own install put it; never the one
# mecabrc names, which another dictionary package switches.
find_path(MIRTOS_IPADIC_DIR sys.dic
  PATHS /var/lib/mecab/dic/ipadic-utf8 /usr/lib64/mecab/dic/ipadic /usr/local/lib/mecab/dic/ipadic
  NO_DEFAULT_PATH)
if(NOT MIRTOS_IPADIC_DIR)
  message(WARNING "No UTF-8 IPA dictionary for MeCab (Debian: mecab-ipadic-utf8); readings fall back to single characters")
endif()

mirtos_pkg_library(Mirtos::sdl2_mixer SDL2_mixer)
mirtos_pkg_library(Mirtos::espeak_ng espeak-ng)
mirtos_pkg_library(Mirtos::libzip libzip)
# The board stream's PNGs, written for speed.
mirtos_pkg_library(Mirtos::png libpng)

# Recordings: FFmpeg's libraries encode H.264 (libx264 inside libavcodec) and
# AAC and write MP4; no ffmpeg process runs.
pkg_check_modules(MIRTOS_PKG_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
  libavformat libavcodec libswscale libswresample libavutil)
add_library(Mirtos::ffmpeg ALIAS PkgConfig::MIRTOS_PKG_FFMPEG)

if(MIRTOS_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  # zbar reads the drawn barcodes back; only the tests need it.
  mirtos_find_library(Mirtos::zbar zbar.h zbar)
endif()

if(MIRTOS_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
