# The libraries that the command line needs. The modules find Qt and gRPC themselves.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
# The formatting library's headers alone: its compiled part is built into the executable (support/format_library.cpp).
add_library(fmt_headers INTERFACE)
target_include_directories(fmt_headers INTERFACE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
# These three are linked into the executable, as loading a shared library costs every run, even one that never calls
# it; the modules that it loads take their own.
find_library(ZLIB_ARCHIVE libz.a REQUIRED)
find_library(UTF8PROC_ARCHIVE libutf8proc.a REQUIRED)
find_library(ZSTD_ARCHIVE libzstd.a REQUIRED)
# Loaded only when a Resolve archive is read (drp/zip_library.cpp), so it is found for its header and for the name
# that the loader knows it by, which the link of the development files names.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED libzip)
find_library(LIBZIP_LIBRARY zip HINTS ${LIBZIP_LIBRARY_DIRS} REQUIRED)
set(LIBZIP_SONAME ${LIBZIP_LIBRARY})
if(IS_SYMLINK ${LIBZIP_LIBRARY})
    file(READ_SYMLINK ${LIBZIP_LIBRARY} LIBZIP_SONAME)
endif()
get_filename_component(LIBZIP_SONAME ${LIBZIP_SONAME} NAME)

# Only SHA-256 is used, and loading the whole shared library would cost more than a small conversion.
find_library(CRYPTO_LIBRARY libcrypto.a REQUIRED)

# The outside libraries that the executable holds. They stay out of what it exports to its modules, so that a module's
# own copy of one, or a library that a module loads, never calls into the executable's.
set(QUORVEL_HELD_ARCHIVES ${ZLIB_ARCHIVE} ${UTF8PROC_ARCHIVE} ${ZSTD_ARCHIVE} ${CRYPTO_LIBRARY})
