#pragma once
// HarfBuzz and its subsetter, loaded the first time a font is cut. Nearly
// every sheet is filled from the subset the form already carries and never
// needs them; loading them with the sheet code would bring GLib, FreeType and
// Graphite into every headless quote for the rare name in Greek or Cyrillic.

#include <hb-ot.h>
#include <hb-subset.h>

namespace korvash {

// The functions the value font uses, by their HarfBuzz names without "hb_".
#define KORVASH_HARFBUZZ_FUNCTIONS(X)                                                                        \
  X(blob_create) X(blob_destroy) X(blob_get_data) X(blob_get_length) X(face_create) X(face_destroy)          \
  X(face_get_glyph_count) X(face_get_upem) X(face_reference_blob) X(face_reference_table) X(font_create)     \
  X(font_destroy) X(font_get_glyph_extents) X(font_get_glyph_h_advance) X(font_get_nominal_glyph)            \
  X(ot_metrics_get_position) X(ot_name_get_utf8) X(set_add) X(subset_input_create_or_fail)                   \
  X(subset_input_destroy) X(subset_input_set) X(subset_input_set_flags) X(subset_input_unicode_set)          \
  X(subset_or_fail) X(tag_from_string)

struct HarfBuzz {
#define KORVASH_HARFBUZZ_POINTER(name) decltype(&::hb_##name) name = nullptr;
  KORVASH_HARFBUZZ_FUNCTIONS(KORVASH_HARFBUZZ_POINTER)
#undef KORVASH_HARFBUZZ_POINTER
};

// The library's functions, loaded once for the whole process (from the
// system's library folders, by the soname Debian's libharfbuzz-subset0
// installs). Throws std::runtime_error saying what is missing when it cannot
// be loaded.
const HarfBuzz& Hb();

}  // namespace korvash
