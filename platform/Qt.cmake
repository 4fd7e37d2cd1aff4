# The window half of the platform layer on Qt Widgets (static library
# vurk2win). Included by the top-level CMakeLists when VURK2_SHELL is on; the
# shell program and the window tests link it. It needs the shell's resources
# (FindDialogTemplate, FindMenuTemplate, FindBitmapResource) at link time.
add_library(vurk2win STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pmwin_qt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmwin_qt_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmwin_qt_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmwin_qt_std.cpp)
target_link_libraries(vurk2win PUBLIC Qt6::Widgets vurk2platform)
