# One static library per subsystem folder: every .cpp directly in the folder belongs to it, and
# every .cpp in its tests/ folder to one test program. A folder with no sources yet is an
# INTERFACE library, so dependants link it unchanged once sources arrive.
function(velmor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(VELMOR_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} velmor_testsupport
                            GTest::gtest GTest::gmock GTest::gtest_main)
      # gtest_discover_tests hands the property on as a list, so it carries one variable only.
      # The test-data folder is also compiled into testsupport, and Qt tests choose the
      # offscreen platform themselves (App/tests/QtTestApp.h).
      set(test_env "VELMOR_TESTDATA=${PROJECT_SOURCE_DIR}/testdata")
      if(VELMOR_SANITIZE)
        set(test_env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
      endif()
      gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "${test_env}"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
