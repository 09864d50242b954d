# Shared build helpers.

set(BV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# LLVM's linker where the system has it: it links the project's many programs several times
# faster than the default one.
find_program(BV_LLD ld.lld)
if(BV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A build that checks memory use and undefined behaviour as the programs and tests run:
# every target of the project is compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a finding ends the program with a failure.
option(BV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(BV_SANITIZE)
  # -O1 and line tables only: a quicker build whose reports still name file and line.
  # Null arguments stay recoverable so that ubsan.supp can pass over the toolkit's own
  # inline headers (an empty list compared with memcmp(nullptr, nullptr, 0)).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fsanitize-recover=nonnull-attribute -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
  # Leaks and sized-delete mismatches inside system libraries (font configuration, the web
  # engine, the PDF library) are theirs, not ours: the web engine is built with its own
  # allocator rules, so its mismatched deletes are not checked.
  set(BV_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:new_delete_type_mismatch=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/ubsan.supp")
endif()

# Each library compiled in batches of its sources (one translation unit for several files), so
# that the toolkit's headers are read once per batch rather than once per file.
option(BV_UNITY "Batched compilation of the libraries' sources" ON)

# bv_library(<target> [WIDGETS] LIBS <deps...>)
# A static library made of every .cpp/.h of the calling folder (not its subfolders).
function(bv_library target)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  target_compile_options(${target} PRIVATE ${BV_WARNINGS})
  if(BV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# bv_add_test(<name> SOURCES <files...> LIBS <deps...> [XVFB] [WM] [TIMEOUT <s>])
# A Qt Test program registered with CTest. Tests run offscreen unless XVFB is given,
# in which case they run under xvfb-run with a real X server; WM adds a window manager
# (openbox) on that server, as a desktop has. A test on an X server runs in a home of its
# own (cmake/casa-propia.sh), the X server and the window manager with it.
function(bv_add_test name)
  cmake_parse_arguments(T "XVFB;WM" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE ${BV_WARNINGS})
  # Folders and helper programs come from one generated source (tests/support/rutasprueba.h),
  # so the compiled test sources do not depend on where the project was checked out.
  target_link_libraries(${name} PRIVATE bv_testrutas)
  set(casa ${PROJECT_SOURCE_DIR}/cmake/casa-propia.sh)
  if(T_WM)
    set(command ${casa} xvfb-run -a -s "-screen 0 1280x1024x24"
      ${PROJECT_SOURCE_DIR}/cmake/con-openbox.sh $<TARGET_FILE:${name}>)
    set(platform xcb)
  elseif(T_XVFB)
    set(command ${casa} xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(platform xcb)
  else()
    set(command ${name})
    set(platform offscreen)
  endif()
  # The whole program as one test, or as the parts bv_test_parts() gave it, each a test of its
  # own with the functions (or rows) of its part.
  set(tests)
  if(DEFINED BV_PARTS_${name})
    set(part)
    set(listed)
    foreach(item IN LISTS BV_PARTS_${name} ITEMS PART)
      if(item STREQUAL "PART")
        if(NOT "${part}" STREQUAL "")
          add_test(NAME ${name}_${part} COMMAND ${command} ${args})
          list(APPEND tests ${name}_${part})
          foreach(a IN LISTS args)
            string(APPEND listed "${a}\n")
          endforeach()
        endif()
        set(part)
        set(args)
      elseif("${part}" STREQUAL "")
        set(part ${item})
      else()
        list(APPEND args ${item})
      endif()
    endforeach()
    set(listed_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_partes.txt)
    file(WRITE ${listed_file} "${listed}")
    add_test(NAME ${name}_partes COMMAND ${CMAKE_COMMAND} -DPROGRAMA=$<TARGET_FILE:${name}>
      -DPARTES=${listed_file} -P ${PROJECT_SOURCE_DIR}/cmake/partes-prueba.cmake)
    list(APPEND tests ${name}_partes)
  else()
    add_test(NAME ${name} COMMAND ${command})
    set(tests ${name})
  endif()
  set(env QT_QPA_PLATFORM=${platform} ${BV_SANITIZER_ENV})
  if(BV_SANITIZE AND NOT platform STREQUAL "offscreen")
    # On an X server the web engine draws through the system's OpenGL driver, whose few
    # blocks kept for the life of the process come without a stack to tell them apart:
    # there memory errors are still checked, leaks only in the offscreen runs.
    list(TRANSFORM env REPLACE "detect_leaks=1" "detect_leaks=0")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# bv_test_parts(<name> PART <part> <function or function:row>... [PART <part> ...])
# Before the test program <name> is added (bv_add_test(), bv_glob_tests()): it is run as one
# test per part, <name>_<part>, given the test functions (or single data rows, "function:row")
# that follow that PART, each part with the time limit and environment the whole would have had.
# A long program so ends each part well within its limit. The test <name>_partes checks that the
# parts together run every row of every function of the program once.
macro(bv_test_parts name)
  set(BV_PARTS_${name} ${ARGN})
endmacro()

# bv_add_benchmark(<name> SOURCES <files...> LIBS <deps...>)
# Built with the project, not run by CTest: run it by hand from the build folder.
function(bv_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND OR BV_SANITIZE)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark bv_testrutas ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()

# bv_glob_tests(LIBS <deps...>)
# Every tst_*.cpp of the calling folder is a test run offscreen; every xtst_*.cpp a test run
# under xvfb-run (it needs a real X server: window shapes, tray, screenshots); every wmtst_*.cpp
# a test run under xvfb-run with a window manager (windows placed, stacked and activated by it).
function(bv_glob_tests)
  cmake_parse_arguments(G "" "" "LIBS" ${ARGN})
  file(GLOB offscreen CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB withx CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/xtst_*.cpp)
  file(GLOB withwm CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wmtst_*.cpp)
  foreach(src IN LISTS offscreen)
    get_filename_component(name ${src} NAME_WE)
    bv_add_test(${name} SOURCES ${src} LIBS ${G_LIBS})
  endforeach()
  foreach(src IN LISTS withx)
    get_filename_component(name ${src} NAME_WE)
    bv_add_test(${name} SOURCES ${src} LIBS ${G_LIBS} XVFB)
  endforeach()
  foreach(src IN LISTS withwm)
    get_filename_component(name ${src} NAME_WE)
    bv_add_test(${name} SOURCES ${src} LIBS ${G_LIBS} WM)
  endforeach()
endfunction()
