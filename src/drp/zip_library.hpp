#pragma once

#include <zip.h>

// libzip is loaded when the first archive is opened rather than with the program: it brings a cryptography library
// whose loading would cost every run more than a small conversion takes.

namespace quorvel::drp {

/// The functions of libzip that reading an archive uses.
struct ZipLibrary {
    decltype(&zip_source_function_create) sourceFunctionCreate;
    decltype(&zip_source_free) sourceFree;
    decltype(&zip_open_from_source) openFromSource;
    decltype(&zip_discard) discard;
    decltype(&zip_get_error) getError;
    decltype(&zip_get_num_entries) getNumEntries;
    decltype(&zip_stat_index) statIndex;
    decltype(&zip_fopen_index) fopenIndex;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
    decltype(&zip_file_get_error) fileGetError;
    decltype(&zip_error_code_zip) errorCodeZip;
    decltype(&zip_error_init_with_code) errorInitWithCode;
    decltype(&zip_error_strerror) errorStrerror;
    decltype(&zip_error_fini) errorFini;
};

/// Loads libzip once; throws `Error` when it cannot be loaded.
const ZipLibrary& zipLibrary();

}  // namespace quorvel::drp
