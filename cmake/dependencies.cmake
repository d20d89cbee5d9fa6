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

# Lua 5.1, the C++ build (lua_error unwinds with an exception, so C++ frames are cleaned up).
# Debian's shared library carries versioned symbols (LUA_5.1). Its static archive is not built
# for shared objects, so it cannot be hidden inside the engine.
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1-c++)
target_link_libraries(pollux_dependencies INTERFACE PkgConfig::LUA51)
# The script host calls the Lua library several times a pixel: direct calls through the GOT
# instead of the PLT.
file(GLOB POLLUX_SCRIPT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/script/*.cpp)
set_source_files_properties(${POLLUX_SCRIPT_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-plt")
# Desktop services: the X11 clipboard, screen capture (MIT-SHM), display-change events (RandR) and
# the evdev tablet.
pkg_check_modules(DESKTOP_X11 REQUIRED IMPORTED_TARGET x11 xext xrandr)
pkg_check_modules(DESKTOP_EVDEV REQUIRED IMPORTED_TARGET libevdev)
find_package(Threads REQUIRED)
target_link_libraries(pollux_dependencies INTERFACE PkgConfig::DESKTOP_X11 PkgConfig::DESKTOP_EVDEV Threads::Threads)
# Text: fontconfig finds faces, HarfBuzz shapes, FreeType rasterises (fonts-dejavu-core provides
# the default face on a fresh machine).
pkg_check_modules(TEXT_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(TEXT_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(TEXT_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(pollux_dependencies INTERFACE PkgConfig::TEXT_FONTCONFIG PkgConfig::TEXT_HARFBUZZ
  PkgConfig::TEXT_FREETYPE)
# Export writers, the scanner and layered files: libharu (PDF; Debian ships no .pc file for it),
# SANE (scanners), libzip and expat (OpenRaster containers and their stack.xml).
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
target_include_directories(pollux_dependencies INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(pollux_dependencies INTERFACE ${HPDF_LIBRARY} PkgConfig::SANE PkgConfig::LIBZIP PkgConfig::EXPAT)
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
# Filter plug-ins are shared objects loaded with dlopen (in the C library itself since glibc 2.34).
target_link_libraries(pollux_dependencies INTERFACE ${CMAKE_DL_LIBS})
