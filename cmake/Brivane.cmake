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
    add_test(NAME ${name} COMMAND ${casa} xvfb-run -a -s "-screen 0 1280x1024x24"
      ${PROJECT_SOURCE_DIR}/cmake/con-openbox.sh $<TARGET_FILE:${name}>)
    set(platform xcb)
  elseif(T_XVFB)
    add_test(NAME ${name} COMMAND ${casa} xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(platform offscreen)
  endif()
  set(env QT_QPA_PLATFORM=${platform} ${BV_SANITIZER_ENV})
  if(BV_SANITIZE AND NOT platform STREQUAL "offscreen")
    # On an X server the web engine draws through the system's OpenGL driver, whose few
    # blocks kept for the life of the process come without a stack to tell them apart:
    # there memory errors are still checked, leaks only in the offscreen runs.
    list(TRANSFORM env REPLACE "detect_leaks=1" "detect_leaks=0")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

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
