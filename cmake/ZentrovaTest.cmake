include(GoogleTest)

# zentrova_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
#
# One test executable per subsystem. Every test runs on Qt's offscreen
# platform with a settings folder of its own and English texts unless ENV
# says otherwise, so a developer's own desktop settings never leak into a
# run, and tests that CTest runs side by side never see each other's
# settings (one writing Merquon mode would turn another's compression off).
function(zentrova_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                        GTest::gmock zentrova_warnings)
  set(env
      QT_QPA_PLATFORM=offscreen
      LANG=C LANGUAGE= LC_ALL= LC_MESSAGES=
      ZENTROVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data
      ZENTROVA_BIN_DIR=${CMAKE_BINARY_DIR}/bin
      ${T_ENV})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued property into its items (so only
  # the first variable would be set); a file that CTest reads after the
  # discovered list sets the environment whole, with the test's own settings
  # folder.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_environment.cmake)
  set(config_dir ${CMAKE_BINARY_DIR}/test-config/${T_NAME})
  file(WRITE ${env_file}
       "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
       "  string(MAKE_C_IDENTIFIER \"\${test}\" folder)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT\n"
       "                       \"${env};XDG_CONFIG_HOME=${config_dir}/\${folder}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
