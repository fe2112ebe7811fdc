// The compiled part of the formatting library, built into the executable rather than loaded as a shared library: one
// library fewer to load is a measurable part of a small run's time. The executable exports it to its modules as it
// does the components, so that the process holds it once.

#include <fmt/format-inl.h>

FMT_BEGIN_NAMESPACE
namespace detail {

// Those that the library's header declares as instantiated here.
template FMT_API auto thousands_sep_impl<char>(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto thousands_sep_impl<wchar_t>(locale_ref) -> thousands_sep_result<wchar_t>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;
template FMT_API auto decimal_point_impl(locale_ref) -> wchar_t;

}  // namespace detail
FMT_END_NAMESPACE
