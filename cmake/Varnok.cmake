# Shared build rules for every subsystem folder.

set(VARNOK_WARNINGS -Wall -Wextra -Wpedantic)
# How much longer a test may take when it runs under the CPU emulator of a cross build.
set(VARNOK_EMULATED_TIMEOUT_SCALE 6 CACHE STRING "Timeout factor for tests under an emulator")
# The command prefix that runs a program of this build on the build machine (empty unless the
# build is a cross build with an emulator), for build steps such as the art generator.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " VARNOK_RUN_BUILT_TEXT)
set(VARNOK_RUN_BUILT ${CMAKE_CROSSCOMPILING_EMULATOR})

# varnok_library(<name> [FOLDER dir] DEPS <libs...>)
# Builds one static library from every .cpp of the calling folder (not recursing), with the
# repository root and src/ on the include path so headers are included as "settings/AppIni.h".
function(varnok_library name)
  cmake_parse_arguments(L "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT L_SOURCES)
    # A folder that so far holds only headers still gives a linkable library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(L_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VARNOK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# varnok_test_name(<out> <folder> <source>)
# The ctest name of a test source in tests/<folder>/: <folder>_<topic>_test, where <topic> is the
# file's stem without "_test" and without a leading "<folder>_" (no doubled folder word).
function(varnok_test_name out folder src)
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_test$" "" stem ${stem})
  string(REGEX REPLACE "^${folder}_" "" stem ${stem})
  set(${out} ${folder}_${stem}_test PARENT_SCOPE)
endfunction()

# varnok_test(<label> <name> SOURCES <files...> LIBS <libs...> [TIMEOUT s])
# One GoogleTest executable, registered with ctest under the folder's label.
function(varnok_test label name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  # Under a CPU emulator (the cross build) programs run several times slower.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VARNOK_EMULATED_TIMEOUT_SCALE}")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VARNOK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VARNOK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Tests start programs of the build through tests/support/BuiltProgram.h, under the emulator.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    target_compile_definitions(${name} PRIVATE VARNOK_EMULATOR="${emulator}")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${T_TIMEOUT}
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# varnok_bench(<name> SOURCES <files...> LIBS <libs...>)
function(varnok_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${VARNOK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# varnok_screen_variants(<test>...): runs each screen test of the calling folder again on the
# phone turned to landscape and on the tablet (tests/<test>_landscape, <test>_tablet; see
# CurrentTestScreen in platform/scene/SceneTestKit.h), with the same label and time limit.
function(varnok_screen_variants)
  foreach(t IN LISTS ARGN)
    get_test_property(${t} LABELS label)
    get_test_property(${t} TIMEOUT timeout)
    foreach(screen landscape tablet)
      add_test(NAME ${t}_${screen} COMMAND ${t})
      set_tests_properties(${t}_${screen} PROPERTIES LABELS "${label}" TIMEOUT ${timeout}
                           WORKING_DIRECTORY ${PROJECT_BINARY_DIR} ENVIRONMENT VARNOK_TEST_SCREEN=${screen})
    endforeach()
  endforeach()
endfunction()
