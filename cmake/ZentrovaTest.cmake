include(GoogleTest)

# zentrova_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>]
#                   [LABELS <labels...>])
#
# One test executable per subsystem. Every test runs on Qt's offscreen
# platform with a settings folder of its own and English texts unless ENV
# says otherwise, so a developer's own desktop settings never leak into a
# run, and tests that CTest runs side by side never see each other's
# settings (one writing Merquon mode would turn another's compression off).
# A run that names another platform in ZENTROVA_QPA_PLATFORM (the window
# tests' pass on an X server: xcb, with that run's DISPLAY) gets that one.
function(zentrova_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                        GTest::gmock zentrova_warnings)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued property into its items (so only
  # the first variable would be set); a file that CTest reads after the
  # discovered list sets the environment whole, with the test's own settings
  # folder.
  zentrova_test_file_(${T_NAME} "" "LISTS ${T_NAME}_TESTS" "${T_ENV}" "${T_LABELS}")
endfunction()

# zentrova_add_test_run(NAME <name> COMMAND <program> <args...> [ENV <VAR=value...>]
#                       [LABELS <labels...>] [PROPERTIES <property value...>])
#
# One more run of a test program under an environment of its own (another
# language, say), on the same terms as above. A program that is a target of
# the build stands for its file; the arguments may use generator expressions.
function(zentrova_add_test_run)
  cmake_parse_arguments(T "" "NAME" "COMMAND;ENV;LABELS;PROPERTIES" ${ARGN})
  list(POP_FRONT T_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(command "[==[${program}]==]")
  foreach(arg IN LISTS T_COMMAND)
    string(APPEND command " [==[${arg}]==]")
  endforeach()
  set(definition "add_test([==[${T_NAME}]==] ${command})\n")
  if(T_PROPERTIES)
    string(APPEND definition "set_tests_properties([==[${T_NAME}]==] PROPERTIES")
    foreach(item IN LISTS T_PROPERTIES)
      string(APPEND definition " [==[${item}]==]")
    endforeach()
    string(APPEND definition ")\n")
  endif()
  zentrova_test_file_(${T_NAME} "${definition}" "ITEMS ${T_NAME}" "${T_ENV}" "${T_LABELS}")
endfunction()

# The file CTest reads when it runs the tests: `definition` (a test it adds
# there, if any), then the environment and labels of the tests that follow
# "foreach(test IN" in `tests`.
function(zentrova_test_file_ name definition tests extra_env labels)
  set(env
      QT_QPA_PLATFORM=\${platform}
      LANG=C LANGUAGE= LC_ALL= LC_MESSAGES=
      ZENTROVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data
      ZENTROVA_BIN_DIR=${CMAKE_BINARY_DIR}/bin
      ${extra_env})
  set(config_dir ${CMAKE_BINARY_DIR}/test-config/${name})
  set(test_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  string(CONCAT content
       "set(platform offscreen)\n"
       "if(DEFINED ENV{ZENTROVA_QPA_PLATFORM})\n"
       "  set(platform \"\$ENV{ZENTROVA_QPA_PLATFORM}\")\n"
       "endif()\n"
       "${definition}"
       "foreach(test IN ${tests})\n"
       "  string(MAKE_C_IDENTIFIER \"\${test}\" folder)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT 300\n"
       "    ENVIRONMENT \"${env};XDG_CONFIG_HOME=${config_dir}/\${folder}\"\n"
       "    LABELS \"${labels}\")\n"
       "endforeach()\n")
  file(GENERATE OUTPUT ${test_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${test_file})
endfunction()
