# The libraries that the command line needs. The modules find Qt and gRPC themselves.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_library(UTF8PROC_LIBRARY utf8proc REQUIRED)
find_library(ZSTD_LIBRARY zstd REQUIRED)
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
