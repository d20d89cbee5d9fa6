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

# OpenCV core, imgproc and photo: the platform filter library (blurs, rank and morphology, edges,
# histograms, detail and denoise). Debian's split packages ship neither pkg-config nor CMake files,
# so the headers are found under opencv4/ and the libraries by name.
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
find_library(OPENCV_PHOTO_LIBRARY opencv_photo REQUIRED)
target_include_directories(pollux_dependencies SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(pollux_dependencies INTERFACE ${OPENCV_PHOTO_LIBRARY} ${OPENCV_IMGPROC_LIBRARY}
  ${OPENCV_CORE_LIBRARY})
