# Libraries the engine links, gathered in one interface target. Each Debian package named here
# must also be listed in scripts/packages.txt so that bootstrap installs it.
find_package(OpenMP REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)

add_library(pollux_dependencies INTERFACE)
target_link_libraries(pollux_dependencies INTERFACE OpenMP::OpenMP_CXX ZLIB::ZLIB ${CMAKE_DL_LIBS})

# ImageMagick's MagickWand: two resampling filters, the layer blur of PLX_SetGrid, the wand bridge.
pkg_check_modules(MAGICKWAND REQUIRED IMPORTED_TARGET MagickWand)
target_link_libraries(pollux_dependencies INTERFACE PkgConfig::MAGICKWAND)

# Picture file codecs: libpng, libjpeg-turbo, libtiff, giflib, LibRaw (thread-safe build).
pkg_check_modules(CODEC_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(CODEC_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(CODEC_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(CODEC_RAW REQUIRED IMPORTED_TARGET libraw_r)
find_package(GIF 5 REQUIRED)
target_link_libraries(pollux_dependencies INTERFACE PkgConfig::CODEC_PNG PkgConfig::CODEC_JPEG
  PkgConfig::CODEC_TIFF PkgConfig::CODEC_RAW GIF::GIF)

# Export writers, the scanner and layered files: libharu (PDF; Debian ships no .pc file for it),
# SANE (scanners), libzip and expat (OpenRaster containers and their stack.xml).
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
target_include_directories(pollux_dependencies INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(pollux_dependencies INTERFACE ${HPDF_LIBRARY} PkgConfig::SANE PkgConfig::LIBZIP PkgConfig::EXPAT)
