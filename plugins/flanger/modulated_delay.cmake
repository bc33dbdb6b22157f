# The modulated delay engine and the processing loop around it. The flanger and
# the chorus both include this file; the library is defined once, here.
include_guard(GLOBAL)

add_library(marvex_modulated_delay STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modulated_delay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulated_effect.cpp)
target_include_directories(marvex_modulated_delay PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marvex_modulated_delay PUBLIC marvex_framework)
