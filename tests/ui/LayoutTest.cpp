// Every text of the window and its dialogs is shown whole, in the process's
// language and at its screen's scale (the runs ui_layout_* repeat these tests
// in Japanese and at QT_SCALE_FACTOR=2): each label and button is as large as
// its text needs, and no control lies over another or outside its dialog.
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

#include "tests/ui/WindowFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"

namespace zentrova::test {
namespace {

// The size a button needs to show its text whole (without the style's
// smallest width, which the templates do not follow).
QSize ButtonTextSize(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
  return {text.width() + margin, text.height()};
}

QString Name(const QWidget* widget) {
  const QString name = widget->objectName();
  if (!name.isEmpty()) return name;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  return QString::fromLatin1(widget->metaObject()->className());
}

// Shows `dialog` and checks what it shows.
void ExpectEveryTextWhole(QWidget& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  SCOPED_TRACE(dialog.objectName().toStdString() + " at scale " +
               std::to_string(dialog.devicePixelRatio()));
  QList<QWidget*> shown;
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) shown << child;
  }
  for (const QWidget* widget : shown) {
    SCOPED_TRACE(Name(widget).toStdString());
    EXPECT_TRUE(dialog.rect().contains(widget->geometry())) << "outside its dialog";
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label != nullptr && !label->hasScaledContents()) {  // a picture fills its label
      const QSize needed = label->sizeHint();
      EXPECT_GE(label->width(), needed.width()) << "text cut at the side";
      EXPECT_GE(label->height(), needed.height()) << "text cut at the top or bottom";
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      const QSize needed = ButtonTextSize(*button);
      EXPECT_GE(button->width(), needed.width()) << "text cut at the side";
      EXPECT_GE(button->height(), needed.height()) << "text cut at the top or bottom";
    }
  }
  for (qsizetype i = 0; i < shown.size(); ++i) {
    for (qsizetype j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << Name(shown[i]).toStdString() << " lies over " << Name(shown[j]).toStdString();
    }
  }
}

using Layout = WindowFixture;

TEST_F(Layout, MainWindowShowsEveryTextWhole) {
  Open();
  ExpectEveryTextWhole(*window);
}

TEST_F(Layout, MainWindowDuringATransferShowsEveryTextWhole) {
  Open();
  window->OnProgress(98304, 150000);
  ExpectEveryTextWhole(*window);
}

TEST_F(Layout, BaseAddressDialogShowsEveryTextWhole) {
  CBaseAddressDlg dialog(nullptr, CurrentLanguage());
  ExpectEveryTextWhole(dialog);
}

TEST_F(Layout, AboutDialogShowsEveryTextWholeBesideItsPicture) {
  CAboutDlg about(nullptr, CurrentLanguage());
  ExpectEveryTextWhole(about);
  // The picture is shown whole too: scaled into a square of its own, never
  // cut or stretched.
  const auto* picture = about.findChild<QLabel*>(QStringLiteral("picture"));
  EXPECT_TRUE(picture->hasScaledContents());
  EXPECT_EQ(picture->width(), picture->height());
}

}  // namespace
}  // namespace zentrova::test
