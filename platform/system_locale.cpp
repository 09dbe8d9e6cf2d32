#include "platform/system_locale.h"

#include <QDate>
#include <QLocale>

namespace korvash {

LocaleMarkers SystemLocaleMarkers() {
  const QLocale locale;
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

std::string SystemShortDate() {
  return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

}  // namespace korvash
