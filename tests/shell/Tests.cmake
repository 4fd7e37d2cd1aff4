# The shell's tests on Qt's offscreen platform: window procedures driven with
# messages, real widgets with synthetic events, boxes and file dialogs
# answered through the window layer's hooks.
if(TARGET vurk2win AND TARGET vurk2shell)
  file(GLOB shell_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(test_shell ${shell_test_sources} ${CMAKE_CURRENT_LIST_DIR}/shell_main.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.cpp)
  target_link_libraries(test_shell PRIVATE vurk2shell vurk2win vurk2testsupport GTest::gtest)
  target_include_directories(test_shell PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
  target_compile_definitions(test_shell PRIVATE VURK2_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                VURK2_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_shell DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ${gtest_props})
  # The other program of the drag-and-drop window tests.
  add_executable(vurk2-dndpeer ${CMAKE_CURRENT_LIST_DIR}/dnd_peer.cpp)
  target_link_libraries(vurk2-dndpeer PRIVATE Qt6::Widgets)
  set_target_properties(vurk2-dndpeer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
