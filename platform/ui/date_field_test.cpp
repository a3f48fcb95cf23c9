#include "platform/ui/date_field.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

namespace {

// Typing a whole date as the box shows it, in the formats of several
// locales, and stepping a part with the arrow keys.
TEST(DateField, TakesADateTypedAsShownAndStepsAPartWithTheArrows) {
  const QLocale before;
  for (const char* name : {"C", "nl_NL", "en_US", "de_DE", "en_GB"}) {
    QLocale::setDefault(QLocale(QLatin1String(name)));
    ui::DateField field;
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    field.setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    field.setDisplayFormat(format);
    field.setDate(QDate(2004, 3, 15));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    for (const QDate& date : {QDate(1999, 12, 31), QDate(2007, 1, 2), QDate(1925, 10, 9)}) {
      // A click at the start of the box selects its first part.
      QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(3, field.height() / 2));
      field.setCurrentSectionIndex(0);
      field.setSelectedSection(field.currentSection());
      const QString typed = QLocale().toString(date, format);
      QTest::keyClicks(&field, typed);
      EXPECT_EQ(field.date(), date) << name << " typed " << typed.toStdString() << " shows "
                                    << field.text().toStdString();
    }
    field.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.date(), QDate(1925, 10, 10)) << name;
    field.setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(field.date(), QDate(1924, 10, 10)) << name;
  }
  QLocale::setDefault(before);
}

// A digit typed where a part begins replaces the part instead of being
// refused as a part too long.
TEST(DateField, ADigitAtAPartsStartReplacesIt) {
  ui::DateField field;
  field.setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
  field.setDate(QDate(2004, 3, 15));
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  field.setFocus();
  field.setCurrentSection(QDateTimeEdit::MonthSection);
  field.setSelectedSection(QDateTimeEdit::NoSection);
  QTest::keyClicks(&field, QStringLiteral("11-1999"));
  EXPECT_EQ(field.date(), QDate(1999, 11, 15)) << field.text().toStdString();
}

}  // namespace
