# Fails when hy3's link closure (LINKS_FILE, one CMake list) names a library
# of the program beyond the base layer and the fare file target.
file(READ ${LINKS_FILE} links)
string(STRIP "${links}" links)
set(bad "")
foreach(lib IN LISTS links)
  if(lib MATCHES "^mirtos_(core|board|sound|settings|app)")
    list(APPEND bad ${lib})
  endif()
endforeach()
message(STATUS "hy3 links: ${links}")
if(bad)
  message(FATAL_ERROR "hy3 links program libraries: ${bad}")
endif()
