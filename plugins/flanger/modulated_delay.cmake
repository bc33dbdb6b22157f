# The modulated delay engine, the processing loop around it and the editor
# window built on them. The flanger and the chorus both include this file; the
# libraries are defined once, here. Each plug-in embeds its own skin.
include_guard(GLOBAL)

add_library(marvex_modulated_delay STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modulated_delay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulated_effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulated_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulated_kernels_avx2.cpp)
target_include_directories(marvex_modulated_delay PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marvex_modulated_delay PUBLIC marvex_framework)

add_library(marvex_modulated_editor STATIC ${CMAKE_CURRENT_LIST_DIR}/modulated_editor.cpp)
target_link_libraries(marvex_modulated_editor PUBLIC marvex_modulated_delay marvex_gui)
