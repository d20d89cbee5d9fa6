# Libraries the engine links, gathered in one interface target. Each Debian package named here
# must also be listed in scripts/packages.txt so that bootstrap installs it.
find_package(OpenMP REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)

add_library(pollux_dependencies INTERFACE)
target_link_libraries(pollux_dependencies INTERFACE OpenMP::OpenMP_CXX ZLIB::ZLIB ${CMAKE_DL_LIBS})
