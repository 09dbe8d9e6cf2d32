include(GoogleTest)

# korvash_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [QT] [DISPLAY] [FORM])
# Registers one GoogleTest executable with CTest. Every test of the project goes
# through here so that they all share the same runner, support code and
# environment. QT marks widget tests: they need the GUI build and run on the
# offscreen platform so that no display is required.
function(korvash_add_test)
  cmake_parse_arguments(T "QT;DISPLAY;FORM" "NAME" "SOURCES;LIBS" ${ARGN})
  # DISPLAY: needs the desktop build like a widget test, with a main of its own.
  if((T_QT OR T_DISPLAY) AND NOT KORVASH_BUILD_GUI)
    return()
  endif()
  if(NOT (T_QT OR T_DISPLAY) AND NOT KORVASH_BUILD_PLAIN_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE korvash_test_support korvash_core ${T_LIBS} GTest::gtest GTest::gmock)
  # The test code itself is compiled without optimisation: GoogleTest's
  # macros make large functions that take the optimiser (and the sanitizers'
  # instrumentation) far longer to compile than the tests take to run. What
  # the tests exercise, the libraries, keeps the build's optimisation.
  # _FORTIFY_SOURCE needs optimisation: the unshipped test code goes without.
  target_compile_options(${T_NAME} PRIVATE -O0 -U_FORTIFY_SOURCE)
  if(T_FORM)
    # The test reads the form that the build draws into the program folder.
    add_dependencies(${T_NAME} korvash_form)
  endif()
  # Where the tests find the built programs and the committed fixtures. Also
  # compiled in, since CTest's discovery passes on only one environment entry.
  target_compile_definitions(${T_NAME} PRIVATE
    KORVASH_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KORVASH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_QT)
    # Widget tests need a QApplication before the first widget exists; its
    # main picks the offscreen platform unless a display is asked for.
    target_link_libraries(${T_NAME} PRIVATE korvash_desktop korvash_qt_test_main Qt6::Test)
    # Qt's widget headers are most of what a widget test compiles: the first
    # widget test makes them a precompiled header that the others reuse.
    get_property(pch_owner GLOBAL PROPERTY KORVASH_QT_TEST_PCH)
    if(pch_owner)
      target_precompile_headers(${T_NAME} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${T_NAME} PRIVATE <QApplication> <QComboBox> <QLineEdit> <QTest> <gtest/gtest.h>)
      set_property(GLOBAL PROPERTY KORVASH_QT_TEST_PCH ${T_NAME})
    endif()
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(KORVASH_SANITIZE)
    # Under the sanitizers each executable runs as one test: starting a
    # sanitized process for each of a thousand cases costs more than the
    # cases themselves. Every case still runs, and a report fails the run.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "KORVASH_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 900)
  else()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KORVASH_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 120)
  endif()
endfunction()
