# Fails when a logic source (outside a ui/ folder and src/app) includes Qt Widgets.
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/core/*.cpp ${SOURCE_DIR}/src/core/*.h
  ${SOURCE_DIR}/src/farefile/*.cpp ${SOURCE_DIR}/src/farefile/*.h
  ${SOURCE_DIR}/src/board/*.cpp ${SOURCE_DIR}/src/board/*.h
  ${SOURCE_DIR}/src/sound/*.cpp ${SOURCE_DIR}/src/sound/*.h
  ${SOURCE_DIR}/src/settings/*.cpp ${SOURCE_DIR}/src/settings/*.h
  ${SOURCE_DIR}/src/supportlib/*.cpp ${SOURCE_DIR}/src/supportlib/*.h
  ${SOURCE_DIR}/src/ticket/*.cpp ${SOURCE_DIR}/src/ticket/*.h)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "/ui/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "#include[ \t]*[<\"](QtWidgets/|QWidget|QApplication|QDialog|QMessageBox|board/ui/|supportlib/ui/)")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Widget code in a logic target:\n${bad}")
endif()
