#include "platform/system_locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace korvash {
namespace {

// One locale object of the C library, freed with its owner.
class LoadedLocale {
 public:
  LoadedLocale() = default;
  explicit LoadedLocale(locale_t locale) : locale_(locale) {}
  LoadedLocale(const LoadedLocale&) = delete;
  LoadedLocale& operator=(const LoadedLocale&) = delete;
  ~LoadedLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  explicit operator bool() const { return locale_ != locale_t{}; }
  locale_t get() const { return locale_; }

 private:
  locale_t locale_{};
};

bool isCName(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

// The category's data of the named locale, with the codeset (LC_CTYPE) of the
// same name so that its texts can be read. A name the C library does not have
// is tried again as UTF-8 and without a codeset: the markers and the date form
// are the same in every codeset of a locale, so a machine that generated
// de_DE.ISO-8859-1 alone still gives a German user the comma. Nothing for C,
// or when no form of the name loads.
LoadedLocale load(const std::string& name, int categoryMask) {
  if (isCName(name)) return {};
  const std::string base = name.substr(0, name.find_first_of(".@"));
  std::vector<std::string> candidates{name};
  if (!base.empty()) {
    candidates.push_back(base + ".UTF-8");
    if (base != name) candidates.push_back(base);
  }
  for (const std::string& candidate : candidates) {
    if (locale_t locale = newlocale(categoryMask | LC_CTYPE_MASK, candidate.c_str(), locale_t{})) {
      return LoadedLocale(locale);
    }
  }
  return {};
}

bool isAscii(const std::string& text) {
  for (const unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// A text of the locale's data in UTF-8: a locale of another codeset (Latin-1
// fr_FR groups with the byte A0) is converted. Nothing when it cannot be.
bool toUtf8(std::string text, locale_t locale, std::string& out) {
  const std::string codeset = nl_langinfo_l(CODESET, locale);
  if (isAscii(text) || codeset == "UTF-8") {
    out = std::move(text);
    return true;
  }
  const iconv_t converter = iconv_open("UTF-8", codeset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string converted(text.size() * 4, '\0');
  char* in = text.data();
  size_t inLeft = text.size();
  char* outPos = converted.data();
  size_t outLeft = converted.size();
  const size_t result = iconv(converter, &in, &inLeft, &outPos, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  converted.resize(converted.size() - outLeft);
  out = std::move(converted);
  return true;
}

// The locale's date format with every two-digit year made a full one
// (%y -> %Y, %Ey -> %EY, %D -> %m/%d/%Y).
std::string withFullYear(const std::string& format) {
  std::string widened;
  for (size_t i = 0; i < format.size(); ++i) {
    widened += format[i];
    if (format[i] != '%' || i + 1 >= format.size()) continue;
    size_t conversion = i + 1;
    if ((format[conversion] == 'E' || format[conversion] == 'O') && conversion + 1 < format.size()) ++conversion;
    const char letter = format[conversion];
    if (letter == 'D' && conversion == i + 1) {
      widened += "m/%d/%Y";
    } else {
      widened.append(format, i + 1, conversion - i - 1);
      widened += letter == 'y' ? 'Y' : letter;
    }
    i = conversion;
  }
  return widened;
}

std::string cDate(const std::tm& day) {
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = day.tm_mon >= 0 && day.tm_mon < 12 ? day.tm_mon : 0;
  return std::to_string(day.tm_mday) + " " + kMonths[month] + " " + std::to_string(day.tm_year + 1900);
}

}  // namespace

std::string EnvironmentLocaleName(const char* categoryVariable) {
  for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

LocaleMarkers LocaleMarkersOf(const std::string& localeName) {
  const LocaleMarkers c{".", ""};
  const LoadedLocale locale = load(localeName, LC_NUMERIC_MASK);
  if (!locale) return c;
  LocaleMarkers markers;
  if (!toUtf8(nl_langinfo_l(RADIXCHAR, locale.get()), locale.get(), markers.decimal) || markers.decimal.empty()) {
    return c;
  }
  if (!toUtf8(nl_langinfo_l(THOUSEP, locale.get()), locale.get(), markers.group)) markers.group.clear();
  return markers;
}

std::string ShortDateOf(const std::string& localeName, const std::tm& day) {
  const LoadedLocale locale = load(localeName, LC_TIME_MASK);
  if (!locale) return cDate(day);
  const std::string format = withFullYear(nl_langinfo_l(D_FMT, locale.get()));
  std::array<char, 256> buffer{};
  const size_t length = format.empty() ? 0 : strftime_l(buffer.data(), buffer.size(), format.c_str(), &day, locale.get());
  std::string date;
  if (length == 0 || !toUtf8(std::string(buffer.data(), length), locale.get(), date)) return cDate(day);
  return date;
}

LocaleMarkers SystemLocaleMarkers() { return LocaleMarkersOf(EnvironmentLocaleName("LC_NUMERIC")); }

std::string SystemShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return ShortDateOf(EnvironmentLocaleName("LC_TIME"), today);
}

}  // namespace korvash
