# The Windows .exe's resources: its icon (made from our media by scripts/windows/icon.py), its
# version information and its manifest (the UTF-8 code page, per-monitor DPI awareness, the
# Windows versions it supports). Sets TC_WINDOWS_RESOURCES to the sources to add to the .exe.
enable_language(RC)
set(TC_WINDOWS_VERSION 1.0.0)
string(REPLACE "." "," TC_WINDOWS_VERSION_COMMAS "${TC_WINDOWS_VERSION},0")
set(tc_res ${CMAKE_BINARY_DIR}/windows-resources)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${tc_res}/tavrilo-candy.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tc_res}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/windows/icon.py ${CMAKE_SOURCE_DIR}/media ${tc_res}/tavrilo-candy.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/windows/icon.py ${CMAKE_SOURCE_DIR}/media/SpriteBatch/SpriteBatch.png
          ${CMAKE_SOURCE_DIR}/media/SpriteBatch/SpriteBatch.plist
  COMMENT "Making the Windows icon from the sprite sheet")
set(TC_WINDOWS_ICON ${tc_res}/tavrilo-candy.ico)
set(TC_WINDOWS_MANIFEST ${CMAKE_SOURCE_DIR}/desktop/main/windows/tavrilo-candy.manifest)
configure_file(${CMAKE_SOURCE_DIR}/desktop/main/windows/tavrilo-candy.rc.in ${tc_res}/tavrilo-candy.rc @ONLY)
set_source_files_properties(${tc_res}/tavrilo-candy.rc PROPERTIES
  OBJECT_DEPENDS "${tc_res}/tavrilo-candy.ico;${TC_WINDOWS_MANIFEST}")
set(TC_WINDOWS_RESOURCES ${tc_res}/tavrilo-candy.rc ${tc_res}/tavrilo-candy.ico)
