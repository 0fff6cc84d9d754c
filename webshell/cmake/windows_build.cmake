# How Windows code on the layer is built, for the layer on its own and for a
# build that holds it: UTF-16 system calls everywhere, Windows 10 the oldest
# system served, and self-contained programs that import only system DLLs.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)
