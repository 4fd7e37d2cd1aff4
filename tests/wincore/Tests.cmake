# The window layer's tests: test_wincore from tests/wincore/*.cpp, on Qt's
# offscreen platform (main.cpp sets QT_QPA_PLATFORM when it is unset).
file(GLOB wincore_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(test_wincore ${wincore_sources})
target_link_libraries(test_wincore PRIVATE vurk2win vurk2testsupport GTest::gtest)
target_compile_definitions(test_wincore PRIVATE VURK2_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                VURK2_BUILD_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(test_wincore DISCOVERY_MODE PRE_TEST
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                     PROPERTIES ${gtest_props})
