# The GUI start benchmark's two small programs, built when GTK 3 and AT-SPI are found:
#   minimal-gtk-window  the smallest GTK 3 window drawing one line of text: the baseline the
#                       real program's start and memory are held against (and the window the
#                       GUI test rig proves itself on);
#   gui-start-waiter    starts a program and returns once its first paint can be seen
#                       through accessibility; hyperfine times it.
# Both land in <build>/bench whichever file includes this one.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QUORVALEN_BENCH_GTK3 QUIET IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(QUORVALEN_BENCH_ATSPI QUIET IMPORTED_TARGET atspi-2 gobject-2.0)
endif()

if(QUORVALEN_BENCH_GTK3_FOUND AND NOT TARGET minimal-gtk-window)
  add_executable(minimal-gtk-window "${CMAKE_CURRENT_LIST_DIR}/minimal_gtk_window.c")
  target_link_libraries(minimal-gtk-window PRIVATE PkgConfig::QUORVALEN_BENCH_GTK3)
  set_target_properties(minimal-gtk-window PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endif()

if(QUORVALEN_BENCH_ATSPI_FOUND AND NOT TARGET gui-start-waiter)
  add_executable(gui-start-waiter "${CMAKE_CURRENT_LIST_DIR}/gui_start_waiter.c")
  target_link_libraries(gui-start-waiter PRIVATE PkgConfig::QUORVALEN_BENCH_ATSPI)
  set_target_properties(gui-start-waiter PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endif()
