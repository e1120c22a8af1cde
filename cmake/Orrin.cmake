# One static library per subsystem folder (SHARED for the platform stand-ins).
# Sources are found by glob so that a new file pair needs no edit here;
# CONFIGURE_DEPENDS re-globs on every build. EXCLUDE names subfolders that
# form libraries of their own.
function(orrin_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    if(ARG_SHARED)
      add_library(${name} SHARED ${sources})
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest binary per subsystem, registered with CTest as a single test;
# a binary named in ORRIN_TEST_PER_PROCESS as one CTest test per GoogleTest
# test instead, named <binary>.<suite>.<test>. A process per test keeps what a
# sanitizer remembers of one test (the lock order of a mutex whose address the
# next test reuses) away from the next.
include(GoogleTest)
# Links each static archive among `deps` whole into `target`: classes register
# their creators from static initializers in files nothing else references.
function(orrin_link_archives_whole target)
  foreach(dep IN LISTS ARGN)
    get_target_property(kind ${dep} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      # One SHELL: group per archive: CMake de-duplicates repeated options.
      target_link_options(${target} PRIVATE
        "SHELL:-Wl,--whole-archive $<TARGET_FILE:${dep}> -Wl,--no-whole-archive")
    endif()
  endforeach()
endfunction()

function(orrin_test_binary name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Classes register their creators from static initializers in files nothing
  # else references; linking our archives whole keeps those objects.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  orrin_link_archives_whole(${name} ${ARG_DEPS})
  set(environment "ORRIN_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(name IN_LIST ORRIN_TEST_PER_PROCESS)
    # Listed when CTest runs, so that building never runs a test binary.
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# Each folder under platform/ is a stand-in library platform_<name>, shared,
# as the platform's frameworks are one copy per process: every module of a
# process (a host and the plug-in modules it loads, two loaded copies of one
# module) shares one run time, one set of run loops, one workgroup recorder.
# A stand-in links the ones it sits on (ORRIN_PLATFORM_DEPS_<name>, set before
# the call). The interface target orrin_platform gathers those that have
# sources. The Audio Unit stand-ins are not among them: platform/audiounit
# makes its own targets (a shared toolbox, the SDK classes for plug-in
# modules, the host harness).
function(orrin_platform_libraries)
  add_library(orrin_platform INTERFACE)
  foreach(name IN ITEMS mach workgroup objc corefoundation coreservices coregraphics cocoa)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/platform/${name}/*.cpp ${PROJECT_SOURCE_DIR}/platform/${name}/*.h)
    list(FILTER found INCLUDE REGEX "\\.cpp$")
    if(found)
      orrin_library(platform_${name} SHARED DIRS platform/${name}
        DEPS ${ORRIN_PLATFORM_DEPS_${name}} Threads::Threads ${CMAKE_DL_LIBS})
      target_link_libraries(orrin_platform INTERFACE platform_${name})
    endif()
  endforeach()
endfunction()

# A loadable module that must resolve every symbol when it is linked. Clang's
# sanitizer and coverage runtimes are linked into the executable that loads
# the module, so under them the check is left out.
function(orrin_refuse_undefined target)
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND ORRIN_SANITIZE))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
