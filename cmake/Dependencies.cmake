# The libraries that the command line needs. The modules find Qt and gRPC themselves.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_library(UTF8PROC_LIBRARY utf8proc REQUIRED)
find_library(ZSTD_LIBRARY zstd REQUIRED)

# Only SHA-256 is used, and loading the whole shared library would cost more than a small conversion.
find_library(CRYPTO_LIBRARY libcrypto.a REQUIRED)
