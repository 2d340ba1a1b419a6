# Shared build rules for every subsystem folder.

set(VARNOK_WARNINGS -Wall -Wextra -Wpedantic)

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

# varnok_test(<label> <name> SOURCES <files...> LIBS <libs...> [TIMEOUT s])
# One GoogleTest executable, registered with ctest under the folder's label.
function(varnok_test label name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VARNOK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VARNOK_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
