# The desktop program vurk2: the shell's window procedures, dialogs and
# resources on the Qt window layer (target vurk2win) and the core.
set(shell_dir ${CMAKE_SOURCE_DIR}/shell)
add_library(vurk2shell OBJECT
  ${shell_dir}/MainDlg.cpp ${shell_dir}/StartEnd.cpp ${shell_dir}/SmallDlg.cpp
  ${shell_dir}/PrefsDlg.cpp ${shell_dir}/Resources.cpp ${shell_dir}/LaTeXDlg.cpp ${shell_dir}/Smooth.cpp ${shell_dir}/EditCmd.cpp
  ${shell_dir}/Settings.cpp ${shell_dir}/ExportDlg.cpp ${shell_dir}/Help.cpp)
target_link_libraries(vurk2shell PUBLIC vurk2core Qt6::Widgets)
target_include_directories(vurk2shell PUBLIC ${CMAKE_SOURCE_DIR})

if(TARGET vurk2win)
  target_sources(vurk2shell PRIVATE ${shell_dir}/QtGlue.cpp ${shell_dir}/FileDlg.cpp ${shell_dir}/Recent.cpp
                     ${shell_dir}/CommandList.cpp)
  target_link_libraries(vurk2shell PUBLIC vurk2win)
  add_executable(vurk2 ${shell_dir}/Vurk.cpp)
  target_link_libraries(vurk2 PRIVATE vurk2shell vurk2win vurk2core)
  set_target_properties(vurk2 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/shell)
  install(TARGETS vurk2 RUNTIME DESTINATION bin)
endif()
