/*
 * Looks up libzip's functions by name at run time and hands them out as one table of pointers.
 * `zipLibrary` fills it on its first call, and a missing library or function throws before the
 * table is returned.
 */
#include "drp/zip_library.hpp"

#include <dlfcn.h>
#include <fmt/core.h>

#include "support/error.hpp"

namespace quorvel::drp {
namespace {

// Has no destructor that closes the handle, since the pointers in the table outlive this object.
class Loaded {
public:
    Loaded() : handle_(::dlopen(QUORVEL_LIBZIP, RTLD_LAZY | RTLD_LOCAL)) {
        if (!handle_) fail();
    }

    // The pointer type comes from the field passed in, so the compiler cannot tell whether `name`
    // matches it.
    template <typename Function>
    void bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(::dlsym(handle_, name));
        if (!function) fail();
    }

private:
    [[noreturn]] static void fail() {
        throw Error(fmt::format("Cannot load {}, which reads Resolve archives: {}", QUORVEL_LIBZIP, ::dlerror()));
    }

    void* handle_;  ///< Never unloaded.
};

ZipLibrary load() {
    Loaded loaded;
    ZipLibrary zip{};
    loaded.bind(zip.sourceFunctionCreate, "zip_source_function_create");
    loaded.bind(zip.sourceFree, "zip_source_free");
    loaded.bind(zip.openFromSource, "zip_open_from_source");
    loaded.bind(zip.discard, "zip_discard");
    loaded.bind(zip.getError, "zip_get_error");
    loaded.bind(zip.getNumEntries, "zip_get_num_entries");
    loaded.bind(zip.statIndex, "zip_stat_index");
    loaded.bind(zip.fopenIndex, "zip_fopen_index");
    loaded.bind(zip.fread, "zip_fread");
    loaded.bind(zip.fclose, "zip_fclose");
    loaded.bind(zip.fileGetError, "zip_file_get_error");
    loaded.bind(zip.errorCodeZip, "zip_error_code_zip");
    loaded.bind(zip.errorInitWithCode, "zip_error_init_with_code");
    loaded.bind(zip.errorStrerror, "zip_error_strerror");
    loaded.bind(zip.errorFini, "zip_error_fini");
    return zip;
}

}  // namespace

const ZipLibrary& zipLibrary() {
    // Initialised once even when threads race here; if `load` throws, the next call tries again.
    static const ZipLibrary library = load();
    return library;
}

}  // namespace quorvel::drp
